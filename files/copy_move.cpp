#include "files/copy_move.h"

#include <algorithm>
#include <cstdint>

#include "dirops/drives.h"
#include "files/file_list.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "tree/structure_file.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace {

constexpr char32_t kEnter = 0x0D;
constexpr uint8_t kBlink = 0x80;
constexpr size_t kFallbackBufferBytes = 1 << 20;

std::string Joined(std::string_view dir, std::string_view name) {
  std::string path(dir);
  AppendName(path, name);
  return path;
}

// The separator row above the path row, with the request blinking over its
// middle while the target is being chosen.
void DrawTargetLine(bool asking) {
  const int row = screenRows - 4;
  WriteAt(CharString(static_cast<size_t>(screenCols), U'─'), row, 1, colors[kColorSeparator]);
  if (!asking) return;
  const std::string_view text = " Choose target directory ";
  WriteAt(text, row, CenteredLeft(static_cast<int>(text.size())),
          static_cast<uint8_t>(colors[kColorSeparator] | kBlink));
}

// The cursor back on path's directory, or on its nearest ancestor in the
// tree when the choice's own commands removed it.
void ReturnCursorTo(std::string path) {
  DirNode* node = FindNode(path);
  while (!node) {
    const std::string before = path;
    CutLastComponent(path);
    if (path == before) break;
    node = FindNode(path);
  }
  if (node) tree.cursorNode = node;
  ScrollToCursor();
  RedrawTree();
  CursorPath();
  DrawCursorNode(true);
}

// A signal to end stops the copy between two parts; the caller removes
// the part copied.
bool EndSignalled(int& error) {
  if (DosEndSignal() == 0) return false;
  error = kDosGeneralFailure;
  return true;
}

// After each part copied, or hole passed, the bar moves on; when more is to
// come the keys typed meanwhile are read (which also brings the screen up
// to date), so that Esc stops the copy there.  False when it is to stop.
// With a signal to end noted the keyboard is left alone: it would end the
// program mid-copy, and the copy's own loop stops first.
bool PartDone(FileOperation& op, uint64_t bytes, bool more) {
  if (op.countsBytes) {
    op.done += static_cast<int64_t>(bytes);
    AdvanceProgress(op.progress, op.done);
  }
  if (more && DosEndSignal() == 0 && EscTyped()) op.interrupted = true;
  return !op.interrupted;
}

bool MoreToCopy(DosHandle in, uint64_t left) { return left > 0 && !DosAtEnd(in); }

size_t PartSize(const FileOperation& op, uint64_t left) {
  const size_t part = op.buffer.empty() ? kFallbackBufferBytes : op.buffer.size();
  return static_cast<size_t>(std::min<uint64_t>(part, left));
}

// Through the buffer: read a part, write it, until left bytes are copied
// or the source ends.
CopyResult CopyThroughBuffer(DosHandle in, DosHandle out, uint64_t& left, FileOperation& op,
                             int& error) {
  // A move within a drive copies only when it cannot rename, and takes its
  // buffer then: an empty one would read nothing and copy nothing.
  if (op.buffer.empty()) op.buffer.resize(kFallbackBufferBytes);
  while (left > 0) {
    if (EndSignalled(error)) return kCopyWriteError;
    size_t got = 0, written = 0;
    error = DosRead(in, op.buffer.data(), PartSize(op, left), got);
    if (error != kDosOk) return kCopyReadError;
    if (got == 0) return kCopyDone;
    error = DosWrite(out, op.buffer.data(), got, written);
    if (error == kDosOk && written < got) error = kDosDiskFull;
    if (error != kDosOk) return kCopyWriteError;
    left -= got;
    if (!PartDone(op, written, MoreToCopy(in, left))) return kCopyInterrupted;
  }
  return kCopyDone;
}

// The host copies the contents itself, a buffer's worth at a time so that
// the progress bar moves; where it cannot, through the buffer.  Nothing
// copied at first goes through the buffer too: some files (those the
// system makes up as they are read) say they are empty to the host's copy.
// left: the bytes still to copy, more than copied when the source ended.
CopyResult CopyStretch(DosHandle in, DosHandle out, uint64_t& left, FileOperation& op, int& error) {
  for (bool first = true; left > 0; first = false) {
    if (EndSignalled(error)) return kCopyWriteError;
    size_t copied = 0;
    error = DosCopyRange(in, out, PartSize(op, left), copied);
    if (first && (error == kDosInvalidFunction || (error == kDosOk && copied == 0)))
      return CopyThroughBuffer(in, out, left, op, error);
    // A full disk is the target's failure; any other the source's, as a
    // read would have met it first.
    if (error != kDosOk) return error == kDosDiskFull ? kCopyWriteError : kCopyReadError;
    if (copied == 0) return kCopyDone;
    left -= copied;
    if (!PartDone(op, copied, MoreToCopy(in, left))) return kCopyInterrupted;
  }
  return kCopyDone;
}

// The stretch of data from start to end, copied to its own place.
CopyResult CopyDataAt(DosHandle in, DosHandle out, uint64_t start, uint64_t& left,
                      FileOperation& op, int& error) {
  if ((error = DosSeek(in, start)) != kDosOk) return kCopyReadError;
  if ((error = DosSeek(out, start)) != kDosOk) return kCopyWriteError;
  return CopyStretch(in, out, left, op, error);
}

// A file with holes: only its stretches of data are copied, so that its
// holes stay holes in the copy; a hole counts as done.  A source that ends
// before the size it gave (a file the system makes up) ends the copy there.
CopyResult CopySparse(DosHandle in, DosHandle out, FileOperation& op, int& error) {
  const uint64_t size = DosFileSize(in);
  for (uint64_t at = 0; at < size;) {
    uint64_t start = size, end = size;
    if ((error = DosNextData(in, at, start, end)) != kDosOk) return kCopyReadError;
    if (start > at && !PartDone(op, start - at, start < size)) return kCopyInterrupted;
    if (start >= size) break;
    uint64_t left = end - start;
    const CopyResult result = CopyDataAt(in, out, start, left, op, error);
    if (result != kCopyDone || left > 0) return result;
    at = end;
  }
  error = DosSetFileSize(out, size);  // a hole at the end
  return error == kDosOk ? kCopyDone : kCopyWriteError;
}

CopyResult CopyContents(DosHandle in, DosHandle out, FileOperation& op, int& error) {
  if (DosHasHoles(in)) return CopySparse(in, out, op, error);
  uint64_t left = UINT64_MAX;  // to the source's end
  return CopyStretch(in, out, left, op, error);
}

// A link is made anew, with the source link's own time (and owner), and
// takes the place of a file it replaces at once.
CopyResult CopyLink(std::string_view source, std::string_view target, const std::string& link,
                    int& error) {
  error = DosPlaceLink(link, target);
  if (error != kDosOk) return kCopyNoTarget;
  FileStamp stamp;
  if (DosGetLinkStamp(source, stamp) == kDosOk) DosSetLinkStamp(target, stamp);
  return kCopyDone;
}

// Esc stopped the copy: the user's choice, no failure.
bool Failed(CopyResult result) { return result != kCopyDone && result != kCopyInterrupted; }

// A move that cannot rename: a copy, made durable and in its place, then
// the source deleted.  A source that cannot go takes its copy back, so
// that the file is never left in two places unsaid, and the failure names
// why the source stayed; a copy that replaced a file stays (the file it
// replaced is gone), said so.
void MoveByCopy(FileOperation& op, std::string_view name, const std::string& source,
                const std::string& target) {
  uint8_t attr = 0;
  const bool replaces = DosGetAttr(target, attr) == kDosOk;
  if (!ConfirmReplace(op, name, source, target)) return;
  int error = kDosOk;
  const CopyResult copied = CopyFile(source, target, op, error);
  if (Failed(copied)) NoteFailure(op, name, error);
  if (copied != kCopyDone) return;
  error = DeleteFile(source);
  if (error == kDosOk) return;
  const bool takenBack = !replaces && DeleteFile(target) == kDosOk;
  NoteFailure(op, name, takenBack ? error : kCopiedSourceKept);
}

}  // namespace

namespace {

// The target choice itself, in its own tree mode; remembered is where the
// tree's drive and cursor were.
bool PickTargetOnTree(const std::string& remembered, std::string& target) {
  const KeptTreeMode targetMode(TargetKeys, nullptr, nullptr);
  const bool widen = files.trackActive;
  if (widen) RelayoutReset(1, 2, screenCols, screenRows - 5, true);
  DrawTargetLine(true);
  const bool chosen = TreeKeyLoop() == kEnter;
  if (chosen) target = session.workPath;
  DrawTargetLine(false);
  DrawCursorNode(false);
  // F3 took the tree to another drive: the first drive's tree comes back.
  if (session.workPath[0] != remembered[0]) {
    SaveTreeOnExit();
    EnterDrive(remembered[0], session.workPath, false);
  }
  if (widen) RelayoutReset(1, 2, FileWindowLeft() - 1, screenRows - 5, true);
  return chosen;
}

}  // namespace

bool ChooseTarget(std::string& source, std::string& target) {
  session.chosenFrom = source;
  session.jumpName.clear();
  const bool chosen = PickTargetOnTree(source, target);
  // The tree's own rename during the choice took the source along.
  source = session.chosenFrom;
  session.chosenFrom.clear();
  DrawKeyBar();
  ReturnCursorTo(source);
  return chosen;
}

CopyResult CopyFile(std::string_view source, std::string_view target, FileOperation& op,
                    int& error) {
  std::string link;
  if (DosReadLink(source, link) == kDosOk) return CopyLink(source, target, link, error);
  DosHandle in = -1, out = -1;
  error = DosOpen(source, kOpenRead, in);
  if (error != kDosOk) return kCopyNoSource;
  FileStamp stamp;
  DosGetFileStamp(in, stamp);
  error = DosCreateCopy(target, stamp.permissions, out);
  if (error != kDosOk) {
    DosClose(in);
    return kCopyNoTarget;
  }
  CopyResult result = CopyContents(in, out, op, error);
  DosClose(in);
  if (result != kCopyDone) {
    DosDropCopy(out);
    return result;
  }
  // The time is set while the copy is open, so that closing it does not
  // stamp a new one.
  DosSetFileStamp(out, stamp);
  error = DosPlaceCopy(out);
  return error == kDosOk ? kCopyDone : kCopyWriteError;
}

void CopyOne(FileOperation& op, std::string_view name) {
  std::string newName(name);
  if (op.target == op.source) {
    Window* w = OpenPromptWindow();
    const bool named = AskValidNewName(name, newName);
    RemoveWindow(w);
    if (!named) return;
  }
  const std::string source = Joined(op.source, name);
  const std::string target = Joined(op.target, newName);
  if (!ConfirmReplace(op, name, source, target)) return;
  int error = kDosOk;
  if (Failed(CopyFile(source, target, op, error))) NoteFailure(op, name, error);
}

void MoveOne(FileOperation& op, std::string_view name) {
  const std::string source = Joined(op.source, name);
  uint8_t attr = 0;
  if (DosGetAttr(source, attr) == kDosOk && (attr & (kAttrHidden | kAttrSystem)) != 0 &&
      ConfirmName("Confirm moving of ", source) != 'Y') {
    return;
  }
  const std::string target = Joined(op.target, name);
  if (op.target[0] != op.source[0]) {
    MoveByCopy(op, name, source, target);
    return;
  }
  if (op.target != op.source) {
    const int err = RenameFile(source, target);
    // Two file systems under one drive: the host cannot rename across them.
    if (err == kDosNotSameDevice) {
      MoveByCopy(op, name, source, target);
    } else if (err != kDosOk && err != kDeclined) {
      NoteFailure(op, name, err);
    }
  }
  ++op.done;
}
