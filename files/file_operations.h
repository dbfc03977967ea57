// The operations of the file window on the tagged files, or on the
// highlighted one when none is tagged: delete, rename, change attributes,
// copy and move, file by file under a progress window that Esc interrupts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/windows.h"

// Files that could not be done: the first one named with its reason in
// the one message at the end.
struct OperationFailures {
  int count = 0;
  std::string firstName;
  int firstError = 0;
};

// One running operation.
struct FileOperation {
  char letter = 0;                 // D, R, M, C or A
  std::string source;              // the directory the window shows
  std::string target;              // the target directory of copy and move
  bool countsBytes = false;        // done counts bytes written, else files
  int64_t total = 0;               // files, or bytes for copy and a move across drives
  int64_t done = 0;
  Window* progress = nullptr;
  std::vector<char> buffer;        // the copy buffer, when copying
  bool interrupted = false;        // Esc stopped a copy between two parts
  OperationFailures failures;
};

// Reads the keys typed meanwhile: true when one was Esc (the others are
// dropped).  Operations look between files, and copies between parts.
bool EscTyped();

// Runs the operation letter on the tagged files (or the file at current)
// among the count listed.  True when it was cancelled before any file was
// touched (N to the delete question, Esc in the target choice).
bool TaggedOperation(char letter, int current, int count);

// Deletes the file at path, also a read-only one (the read-only bit is put
// back when the deletion fails).  A DOS error code.
int DeleteFile(std::string_view path);
// Renames; when the new name exists the user is asked "Confirm overwriting
// of " first.  A DOS error code; kDosAccessDenied when the user said no.
int RenameFile(std::string_view oldPath, std::string_view newPath);
// RenameFile's result when the user said no: nothing happened, and nothing failed.
constexpr int kDeclined = -1;
// A copy or move whose target is the source itself under another name.
constexpr int kSameFile = -2;
// A move whose source could not be deleted, nor its copy taken back: the
// file is in both places.
constexpr int kCopiedSourceKept = -3;
// Whether a file at path may be written: true when there is none, or the
// user answered Y to "Confirm overwriting of " (the copy replaces it once
// complete).  A directory there, or a target that is source itself, is
// noted in op.
bool ConfirmReplace(FileOperation& op, std::string_view name, std::string_view source,
                    std::string_view target);
// "Hit new name: " in the prompt window; true when the user escaped.
bool AskNewName(std::string& text);
// Asks for a new name until it is one a file can have (no "/", "\" or NUL,
// not "." or ".."); false when escaped, empty or unchanged.
bool AskValidNewName(std::string_view name, std::string& newName);
// Whether a file can be given name.
bool IsFileName(std::string_view name);

// Notes a failed file of op.
void NoteFailure(FileOperation& op, std::string_view name, int error);
// What a DOS error means, in a few words.
std::string_view ErrorReason(int error);

// The prompt window of rename, attributes and the new names of a copy.
Window* OpenPromptWindow();
