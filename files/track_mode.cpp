// The track mode: the tree narrowed to the left, and beside it the files of
// the directory under the cursor, following every move; Enter opens the
// file window there.
#include "files/file_window.h"
#include "core/globals.h"
#include "screen/dialogs.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace {

constexpr uint8_t kPreviewAttr = 0x07, kPreviewTitleAttr = 0x70;
constexpr char32_t kEnter = 0x0D;

void PreviewAfterMove(KeyWord) { PreviewFiles(); }

// Runs the tree keys beside the preview window until Enter or Esc.
char32_t TrackOnce() {
  Window* w = nullptr;
  OpenWindow(w, FileWindowLeft(), 3, screenCols, screenRows - 5, kPreviewAttr, kPreviewAttr,
             kPreviewTitleAttr, " " + view.selectFilter + " ");
  PreviewFiles();
  const char32_t key = TreeKeyLoop();
  RemoveWindow(w);
  return key;
}

}  // namespace

TreeRedraw TrackMode() {
  {
    const KeptTreeMode trackMode(TrackKeys, PreviewAfterMove, &kTrackBar);
    const Kept tracking(files.trackActive, true);
    RelayoutReset(1, 2, FileWindowLeft() - 1, screenRows - 5, true);
    while (TrackOnce() == kEnter) FileWindow("", false);
  }
  // The tree takes the whole width again, over the narrow view's place.
  SetTreeView(1, 2, screenCols, screenRows - 5, true);
  return kRedrawOutline;
}
