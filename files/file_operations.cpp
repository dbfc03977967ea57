#include "files/file_operations.h"

#include <unordered_set>

#include "files/copy_move.h"
#include "files/file_list.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/line_editor.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "treeview/tree_view.h"

namespace {

constexpr size_t kCopyBufferBytes = 1 << 20;
constexpr int kProgressTop = 6;
constexpr std::string_view kInterruptHint = " Press <Esc> for interrupt ";
constexpr std::string_view kAttributeLetters = "RHSVDA";  // bits 0 to 5
constexpr int kNameField = 12, kAttributesLength = 4;
constexpr size_t kMessageWidth = 50;

std::string Joined(std::string_view dir, std::string_view name) {
  std::string path(dir);
  AppendName(path, name);
  return path;
}

std::string FirstTaggedName(int count) {
  for (int i = 1; i <= count; ++i)
    if (FileAt(i).tagged) return FileAt(i).name;
  return {};
}

// The line editor for one answer that typing replaces and the cursor keys
// edit: the cursor starts at the beginning and the first key clears.
struct ReplacingInput {
  EditorOptions kept = editorOptions;
  explicit ReplacingInput(int fieldWidth) {
    editorOptions.cursorAtEnd = false;
    editorOptions.clearOnFirstKey = true;
    editorOptions.fieldWidth = fieldWidth;
  }
  ~ReplacingInput() { editorOptions = kept; }
};

}  // namespace

// Esc stops, other keys are dropped; a resize read meanwhile is put back
// for the window to follow.
bool EscTyped() {
  bool esc = false, resized = false;
  while (KeyWaiting() && !esc) {
    const KeyWord key = ReadKeyWord();
    esc = KeyChar(key) == 0x1B;
    resized = resized || key == kKeyResize;
  }
  if (resized) PushKey(kKeyResize);
  return esc;
}

namespace {

// ---- Delete, rename, attributes ---------------------------------------------

// A file that went since the list was read is gone as asked: no failure,
// as with the deletion of every listed file.
void DeleteOne(FileOperation& op, std::string_view name) {
  const int err = DeleteFile(Joined(op.source, name));
  if (err != kDosOk && err != kDosFileNotFound) NoteFailure(op, name, err);
  ++op.done;
}

void RenameOne(FileOperation& op, std::string_view name) {
  std::string newName;
  if (AskValidNewName(name, newName)) {
    const int err = RenameFile(Joined(op.source, name), Joined(op.source, newName));
    if (err != kDosOk && err != kDeclined) NoteFailure(op, name, err);
  }
  ++op.done;
}

std::string LettersOf(uint8_t attr) {
  std::string text;
  for (size_t bit = 0; bit < kAttributeLetters.size(); ++bit)
    if (attr & (1u << bit)) text += kAttributeLetters[bit];
  return text;
}

// Every letter flips its bit, so a letter given twice cancels itself.
uint8_t AttributesOf(std::string_view text) {
  uint8_t attr = 0;
  for (char32_t ch : DecodeUtf8(text)) {
    const size_t bit = kAttributeLetters.find(static_cast<char>(UpperChar(ch)));
    if (ch < 0x80 && bit != std::string_view::npos) attr ^= static_cast<uint8_t>(1u << bit);
  }
  return attr;
}

// The host keeps read-only only: archive is left as it is, and a value that
// would change hidden or system is refused like one DOS refuses, so the
// input comes back.
void ChangeAttributes(FileOperation& op, const FileEntry& entry) {
  const std::string path = Joined(op.source, entry.name);
  std::string text = LettersOf(entry.attr);
  const ReplacingInput input(0);
  for (;;) {
    bool escaped = false;
    ReadLine("Hit new attributes: ", 12, CenteredLeft(24), kAttributesLength,
             colors[kColorQuestionBox], colors[kColorCursorBar], escaped, text);
    if (escaped) break;
    uint8_t attr = AttributesOf(text);
    attr = static_cast<uint8_t>((attr & ~kAttrArchive) | (entry.attr & kAttrArchive));
    if (((attr ^ entry.attr) & (kAttrHidden | kAttrSystem)) != 0) continue;
    if (DosSetAttr(path, attr) == kDosOk) break;
  }
  ++op.done;
}

// ---- The driver -----------------------------------------------------------------

void OperateOn(FileOperation& op, const FileEntry& entry) {
  switch (op.letter) {
    case 'D': DeleteOne(op, entry.name); break;
    case 'R': RenameOne(op, entry.name); break;
    case 'A': ChangeAttributes(op, entry); break;
    case 'C': CopyOne(op, entry.name); break;
    case 'M': MoveOne(op, entry.name); break;
    default: break;
  }
}

void RunOnTagged(FileOperation& op, std::string_view title, bool prompt, int count) {
  const KeptCursor keptCursor;
  CursorHide();
  OpenProgress(op.progress, title, kProgressTop, op.total);
  WriteAt(kInterruptHint, kProgressTop + 4, CenteredLeft(static_cast<int>(kInterruptHint.size())),
          colors[kColorText]);
  Window* promptWindow = prompt ? OpenPromptWindow() : nullptr;
  bool interrupted = false;
  for (int i = 1; i <= count && !interrupted; ++i) {
    const FileEntry entry = FileAt(i);
    if (!entry.tagged) continue;
    ShowProgressName(op.progress, entry.name);
    interrupted = EscTyped();
    if (interrupted) break;
    OperateOn(op, entry);
    AdvanceProgress(op.progress, op.done);
    interrupted = op.interrupted;
  }
  if (!interrupted) {
    AdvanceProgress(op.progress, op.total);
    WaitKey(10, false);
  }
  RemoveWindow(promptWindow);
  CloseProgress(op.progress);
}

// Every listed file is tagged: one deletion of the directory's files that
// match the filter, and of those only the ones listed (a file that appeared
// since is not the user's choice).
void DeleteAllListed(FileOperation& op, int count) {
  std::unordered_set<std::string> names;
  for (int i = 1; i <= count; ++i) names.insert(FileAt(i).name);
  int deleted = 0, failed = 0;
  const auto chosen = [&](std::string_view name) { return names.count(std::string(name)) != 0; };
  const int err = DosDeleteMatching(op.source, view.selectFilter, deleted, failed, chosen);
  if (err != kDosOk || failed > 0) NoteFailure(op, "", err != kDosOk ? err : kDosAccessDenied);
}

std::string FailureMessage(const FileOperation& op) {
  const OperationFailures& f = op.failures;
  if (op.letter == 'D') return "Some files could not be deleted";
  const std::string_view verb = op.letter == 'C' ? "Not copied: " : op.letter == 'M' ? "Not moved: "
                                                                                     : "Not renamed: ";
  std::string rest = " (" + std::string(ErrorReason(f.firstError)) + ")";
  if (f.count > 1) rest += " and " + NumberToText(f.count - 1) + " more";
  const size_t room = kMessageWidth - verb.size() - TextWidth(rest);
  return std::string(verb) + CutWithMark(f.firstName, room) + rest;
}

}  // namespace

// ---- Single files -------------------------------------------------------------------

int DeleteFile(std::string_view path) {
  uint8_t attr = 0;
  int err = DosGetAttr(path, attr);
  if (err != kDosOk) return err;
  const bool readOnly = (attr & kAttrReadOnly) != 0;
  if (readOnly && (err = DosSetAttr(path, attr & ~kAttrReadOnly)) != kDosOk) return err;
  err = DosDelete(path);
  if (err != kDosOk && readOnly) DosSetAttr(path, attr);
  return err;
}

int RenameFile(std::string_view oldPath, std::string_view newPath) {
  int err = DosRename(oldPath, newPath);
  uint8_t attr = 0;
  if (err != kDosAccessDenied || DosGetAttr(newPath, attr) != kDosOk) return err;
  if (DosSameEntry(oldPath, newPath)) return kSameFile;
  if (ConfirmName("Confirm overwriting of ", newPath) != 'Y') return kDeclined;
  // Replaced in the rename itself: a rename that then fails (another file
  // system, for a move) keeps the old file.
  return DosRenameReplacing(oldPath, newPath);
}

bool ConfirmReplace(FileOperation& op, std::string_view name, std::string_view source,
                    std::string_view target) {
  uint8_t attr = 0;
  if (DosGetAttr(target, attr) != kDosOk) return true;
  if (DosSameEntry(source, target)) {
    NoteFailure(op, name, kSameFile);
    return false;
  }
  if (ConfirmName("Confirm overwriting of ", target) != 'Y') return false;
  // The old file goes only when the copy that replaces it is complete: a
  // copy that fails then (a full disk) would have lost it.
  if ((attr & kAttrDirectory) == 0) return true;
  NoteFailure(op, name, kDosAccessDenied);
  return false;
}

bool AskNewName(std::string& text) {
  const ReplacingInput input(kNameField);
  editorOptions.trimBlanks = false;  // a host name may begin or end with one
  bool escaped = false;
  ReadLine("Hit new name: ", 12, CenteredLeft(26), static_cast<int>(kMaxNameBytes),
           colors[kColorQuestionBox], colors[kColorCursorBar], escaped, text);
  return escaped;
}

bool IsFileName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool AskValidNewName(std::string_view name, std::string& newName) {
  std::string text(name);
  for (;;) {
    if (AskNewName(text) || text.empty() || text == name) return false;
    if (IsFileName(text)) break;
    Beep();
  }
  newName = text;
  return true;
}

Window* OpenPromptWindow() {
  const uint8_t attr = colors[kColorQuestionBox];
  Window* w = nullptr;
  OpenWindow(w, 21 + ColShift(), 11, 60 + ColShift(), 13, attr, attr, attr, "");
  return w;
}

void NoteFailure(FileOperation& op, std::string_view name, int error) {
  if (op.failures.count++ > 0) return;
  op.failures.firstName = name;
  op.failures.firstError = error;
}

std::string_view ErrorReason(int error) {
  switch (error) {
    case kSameFile: return "it is the source itself";
    case kCopiedSourceKept: return "copied, the source stays";
    case kDosFileNotFound: return "file not found";
    case kDosPathNotFound: return "path not found";
    case kDosAccessDenied: return "access denied";
    case kDosDiskFull: return "disk full";
    case kDosNotSameDevice: return "another file system";
    case kDosWriteProtect: return "write-protected";
    case kDosDriveNotReady: return "drive not ready";
    case kDosGeneralFailure: return "read or write error";
    case kDosInvalidDrive: return "no such drive";
    default: return "host error";
  }
}

// ---- The driver ---------------------------------------------------------------------------

bool TaggedOperation(char letter, int current, int count) {
  if (files.tagCount == 0) ToggleTag(current);
  const std::string subject = files.tagCount == 1 ? FirstTaggedName(count) : "tagged files";
  FileOperation op;
  op.letter = letter;
  op.source = session.workPath;
  op.total = files.tagCount;
  std::string_view title;
  bool prompt = false;
  switch (letter) {
    case 'D':
      if (AskYesNo("Delete " + subject) != 'Y') return true;
      title = " Delete files ";
      if (files.tagCount > 1 && static_cast<int>(files.tagCount) == count) {
        DeleteAllListed(op, count);
        if (op.failures.count > 0) ShowMessage(FailureMessage(op));
        return false;
      }
      break;
    case 'M':
      if (!ChooseTarget(op.source, op.target)) return true;
      title = " Move files ";
      op.countsBytes = op.target[0] != op.source[0];
      break;
    case 'C':
      if (!ChooseTarget(op.source, op.target)) return true;
      title = " Copy files ";
      op.countsBytes = true;
      break;
    case 'R': title = " Rename files "; prompt = true; break;
    case 'A': title = " Change files attributes "; prompt = true; break;
    default: return true;
  }
  if (op.countsBytes) {
    op.total = static_cast<int64_t>(files.tagBytes);
    op.buffer.resize(kCopyBufferBytes);
  }
  RunOnTagged(op, title, prompt, count);
  if (op.failures.count > 0) ShowMessage(FailureMessage(op));
  return false;
}
