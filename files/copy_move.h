// Copy and move: the target directory chosen on the tree itself, and the
// copy of one file's contents, modification time and permissions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_operations.h"

// Lets the user pick a directory on the tree with all the tree's keys
// (across drives with F3), starting from source, the directory the files
// come from.  True when one was chosen; target is its path.  source follows
// a rename made with the tree's commands during the choice.
bool ChooseTarget(std::string& source, std::string& target);

void CopyOne(FileOperation& op, std::string_view name);
void MoveOne(FileOperation& op, std::string_view name);

enum CopyResult : uint8_t {
  kCopyDone = 0,
  kCopyNoSource = 1,
  kCopyNoTarget = 2,
  kCopyReadError = 3,
  kCopyWriteError = 4,
  kCopyInterrupted = 5,  // Esc between two parts
};
// Copies source to target (a link as a link) through op's buffer, adding
// the bytes written to op.done after each part; Esc typed meanwhile stops
// it and sets op.interrupted.  The copy takes target's name only when it
// is complete and durable, replacing what is there then (a move deletes
// its source only afterwards); on a failure nothing of it is left and a
// file at target stays.  error receives the DOS error.
CopyResult CopyFile(std::string_view source, std::string_view target, FileOperation& op,
                    int& error);
