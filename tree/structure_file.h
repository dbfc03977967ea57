// The structure file: the tree of a drive as child lists of names and
// attribute bytes in outline order, cached so a start needs no scan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/dos/dos.h"

extern bool treeSaved;

// The DOS path of the structure file of treeDrive ("C:\ZOZADUR.DAT").
std::string StructureFilePath();
bool TreeFileExists();
// The tree in the file's format.
std::vector<uint8_t> SerializeTree();
void SaveTree();
void SaveTreeOnExit();

// Reading: the whole file is read into the buffer by OpenTreeFile; records
// are then delivered one at a time.
bool OpenTreeFile();
void CloseTreeFile();
// Tests and tools: reads from data instead of the file.
void UseTreeFileData(std::vector<uint8_t> data);
// The next entry of the current child list: 0, or kDosNoMoreFiles at the end
// of the list (and at the end of the data, and after damage).
int NextFileRecord(FoundEntry& entry);
