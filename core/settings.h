// Settings from the environment variable ZAV.
#pragma once

#include <cstdint>
#include <set>
#include <string>

constexpr int kDefaultOutlineWidth = 15, kMinOutlineWidth = 15, kMaxOutlineWidth = 40;

enum class ChoiceOrder : uint8_t { kTree, kRanked };

struct Settings {
  std::string browserCmd;
  std::string archiverCmd;
  std::string editorCmd;
  std::string sortOrder;
  int lineRequest = 0;  // H: in ZAV (25, 43 or 50); 0 when not given
  // W: in ZAV: screen columns per level of the outline, so long names can
  // be read on a wide terminal.
  int levelWidth = kDefaultOutlineWidth;
  // O: in ZAV: the jump's choice window lists its matches in tree order
  // (T) or ranked, best first (R).
  ChoiceOrder choiceOrder = ChoiceOrder::kTree;
  // M: in ZAV: 1 asks the terminal for the mouse (clicks, the wheel); off
  // by default, as it takes the terminal's own selection away.
  bool mouse = false;
};
extern Settings settings;

// Resets the settings to their defaults (host programs; see README).
void DefaultSettings();
void ReadSettings();
// The jump mode keeps every default but the choice window's order and the
// mouse.
void ReadChoiceOrder();
// Takes the first item with key (found ignoring case) out of text; value
// keeps its case and is cut to maxLen characters.
void ExtractSetting(const std::string& key, std::string& text,
                    std::string& value, size_t maxLen);
// Sets the line editor's options and nameChars.
void SetEditorOptions();
// The characters the jump by name takes: Backspace and every character from
// the blank up except Delete, "/" and "\".
bool IsNameChar(char32_t ch);
