/*
 * Queues keys, runs ReadLine on a headless screen, and compares the text returned, the escaped
 * flag and the cells of the field. The script must be complete before the call and must end the
 * input, because ReadLine loops until then and an exhausted script aborts the program. The options
 * are one global, so the fixture puts the defaults back before and after a test. The tables cover
 * editing keys, bytes that are not UTF-8 and scrolling; the last one looks at the field through a
 * hook while the input is still open.
 */
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/text.h"
#include "screen/wide_testing.h"

namespace {

KeyWord Key(uint8_t scan) { return ExtendedKey(scan); }
const KeyWord kLeft = Key(kScanLeft), kRight = Key(kScanRight), kHome = Key(kScanHome),
              kEnd = Key(kScanEnd), kDel = Key(kScanDelete), kIns = Key(kScanInsert),
              kCtrlLeft = Key(kScanCtrlLeft), kCtrlRight = Key(kScanCtrlRight),
              kCtrlEnd = Key(kScanCtrlEnd), kBs = kKeyBackspace;

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(25, 80);
    editorOptions = EditorOptions{};
  }
  void TearDown() override { editorOptions = EditorOptions{}; }

  // Types text and keys (the keys after the text), then Enter unless the
  // keys end the input themselves.
  std::string Edit(std::string text, int maxLen, std::string_view typed,
                   const std::vector<KeyWord>& keysAfter = {}, bool addEnter = true) {
    HeadlessQueueText(typed);
    for (KeyWord k : keysAfter) HeadlessQueueKey(k);
    // Left out when the keys end in Esc: a spare Enter would stay queued and end the next ReadLine
    // at once.
    if (addEnter) HeadlessQueueKey(kKeyEnter);
    ReadLine("Name: ", 5, 10, maxLen, 0x1E, 0x70, escaped, text);
    return text;
  }
  // Keys first, then typed text.
  std::string KeysThenType(std::string text, int maxLen, const std::vector<KeyWord>& keys,
                           std::string_view typed) {
    for (KeyWord k : keys) HeadlessQueueKey(k);
    // The script plays in queue order, so keys queued before this call act before the typed text.
    return Edit(std::move(text), maxLen, typed);
  }
  // The prompt "Name: " takes 6 columns from column 10, so the field starts at column 16.
  std::string Field(int width) const { return ReadScreen(width, 5, 16); }

  // ReadLine clears it on entry, so one test can call Edit several times.
  bool escaped = false;
};

struct EditCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  const char* text;
  std::vector<KeyWord> keys;  // before typed
  const char* typed;
  const char* result;
};

class ReadLineKeysTest : public LineEditorTest,
                         public ::testing::WithParamInterface<EditCase> {};

TEST_P(ReadLineKeysTest, Edits) {
  const EditCase& c = GetParam();
  // The capacity of 12 matters to the table: of 14 typed letters the first 12 stay, and 12 é fit
  // although they take 24 bytes.
  EXPECT_EQ(KeysThenType(c.text, 12, c.keys, c.typed), c.result);
  EXPECT_FALSE(escaped);
}

// Ctrl-Left skips the breaks before the cursor, then the word: from the end of C:\DOS\UTIL it
// stops at index 7, on the U. Ctrl-Right skips the word, then the breaks: in "AB CD" it goes from
// 0 to 3, then to 5, the end. Overwriting replaces characters up to the end and appends after it:
// in "AB" with the cursor on B, XYZ gives AXYZ. Ctrl-A and Tab are neither editing keys nor typed
// characters, so they change nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadLineKeysTest,
    ::testing::Values(
        EditCase{"type", "", {}, "abc", "abc"},
        EditCase{"append_at_end", "AB", {}, "c", "ABc"},
        EditCase{"backspace", "ABCD", {kBs}, "", "ABC"},
        EditCase{"backspace_at_start", "ABCD", {kHome, kBs}, "", "ABCD"},
        EditCase{"home_del", "ABCD", {kHome, kDel}, "", "BCD"},
        EditCase{"del_at_end", "ABCD", {kDel}, "", "ABCD"},
        EditCase{"insert_inside", "ABCD", {kHome, kRight}, "X", "AXBCD"},
        EditCase{"overwrite", "ABCD", {kIns, kHome}, "XY", "XYCD"},
        EditCase{"overwrite_past_end", "AB", {kIns, kLeft}, "XYZ", "AXYZ"},
        EditCase{"insert_again", "ABCD", {kIns, kIns, kHome}, "X", "XABCD"},
        EditCase{"left_right", "ABCD", {kLeft, kLeft, kRight}, "X", "ABCXD"},
        EditCase{"left_at_start", "AB", {kHome, kLeft}, "X", "XAB"},
        EditCase{"end", "ABCD", {kHome, kEnd}, "X", "ABCDX"},
        EditCase{"ctrl_y_clears", "ABCD", {kLeft, CtrlKey('Y')}, "q", "q"},
        EditCase{"ctrl_end_deletes_to_end", "ABCD", {kHome, kRight, kCtrlEnd}, "", "A"},
        EditCase{"ctrl_left_word", "AB CD", {kCtrlLeft}, "X", "AB XCD"},
        EditCase{"ctrl_left_twice", "AB CD", {kCtrlLeft, kCtrlLeft}, "X", "XAB CD"},
        EditCase{"ctrl_left_path", "C:\\DOS\\UTIL", {kCtrlLeft}, "X", "C:\\DOS\\XUTIL"},
        EditCase{"ctrl_right_word", "AB CD", {kHome, kCtrlRight}, "X", "AB XCD"},
        EditCase{"ctrl_right_last_word", "AB CD", {kHome, kCtrlRight, kCtrlRight}, "X",
                 "AB CDX"},
        EditCase{"full_capacity", "", {}, "abcdefghijklmn", "abcdefghijkl"},
        EditCase{"full_insert_refused", "abcdefghijkl", {kHome}, "X", "abcdefghijkl"},
        EditCase{"unicode_counts_characters", "", {}, "ééééééééééééé", "éééééééééééé"},
        EditCase{"unicode_backspace", "aé", {kBs}, "", "a"},
        EditCase{"control_char_not_inserted", "AB", {CtrlKey('A'), kKeyTab}, "", "AB"},
        EditCase{"trim", "  A B  ", {}, "", "A B"},
        EditCase{"initial_text_cut_to_capacity", "abcdefghijklmnop", {}, "", "abcdefghijkl"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LineEditorTest, EscGivesTheOldTextBack) {
  // The edited text is "LDzz" when Esc comes; ReadLine has not yet written to the caller's string,
  // so "OLD" is still there to return and to draw again.
  EXPECT_EQ(Edit("OLD", 12, "zz", {kHome, kDel, kKeyEsc}, false), "OLD");
  EXPECT_TRUE(escaped);
  EXPECT_EQ(Field(12), "OLD" + CharString(9, U'▒'));
  // A plain Enter next shows that escaped doesn't stick from the call before.
  EXPECT_EQ(Edit("OLD", 12, "", {}), "OLD");
  EXPECT_FALSE(escaped);
  // Ctrl-C is the host's Esc.
  EXPECT_EQ(Edit("OLD", 12, "zz", {kHome, kDel, kKeyCtrlC}, false), "OLD");
  EXPECT_TRUE(escaped);
}

TEST_F(LineEditorTest, AResizeIsPassedOnWhenTheInputEnds) {
  HeadlessQueueText("A");
  HeadlessQueueKey(kKeyResize);
  // The resize is only noted while editing and pushed after the loop; pushed inside it, the key
  // would be the next one read, again and again.
  EXPECT_EQ(Edit("", 12, "B"), "AB");
  // An assertion that stops the test, since reading from an empty script would abort the whole
  // program.
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), kKeyResize);
}

TEST_F(LineEditorTest, UpperCaseTurnsTypedLettersOnly) {
  editorOptions.upperCase = true;
  // Capitals are made as a character is typed, so the given "ab" keeps its case.
  EXPECT_EQ(Edit("ab", 12, "cé1"), "abCÉ1");
}

TEST_F(LineEditorTest, CursorAtStart) {
  editorOptions.cursorAtEnd = false;
  EXPECT_EQ(Edit("ABC", 12, "X"), "XABC");
}

TEST_F(LineEditorTest, ClearOnFirstKey) {
  editorOptions.clearOnFirstKey = true;
  // N empties the text and drops the pending clear, so E and W are simply inserted after it.
  EXPECT_EQ(Edit("OLD", 12, "NEW"), "NEW");
  // A cursor key first: the old text is edited.
  EXPECT_EQ(KeysThenType("OLD", 12, {kLeft}, "N"), "OLND");
  // Backspace counts as editing, so it drops the pending clear: OLD becomes OL, then OLN.
  EXPECT_EQ(KeysThenType("OLD", 12, {kBs}, "N"), "OLN");
}

TEST_F(LineEditorTest, BlanksKeptWithoutTrim) {
  editorOptions.trimBlanks = false;
  // The given text ends in one blank and one is typed, so two must come back.
  EXPECT_EQ(Edit("  A ", 12, " "), "  A  ");
  EXPECT_EQ(Edit("", 12, "   "), "");  // blanks alone: a stray space is no name
}

// A name that is not UTF-8 changes only where the user typed: its bad bytes
// show as a stand-in and come out as they went in, and a typed byte of a
// one-byte character set goes in as that byte.
TEST_F(LineEditorTest, BytesThatAreNoUtf8ComeBackAsTheyWent) {
  struct Case {
    std::string text;
    std::vector<KeyWord> keys;
    std::string typed, result, shown;  // shown: before the pad
  };
  // A broken sequence becomes one character for each byte: Del on the first of \xe2\x94 leaves
  // \x94 behind. In the \xc3( case Backspace takes only the bracket, and the byte before it stays.
  const Case cases[] = {
      {"caf\xe9.txt", {}, "", "caf\xe9.txt", "caf\uFFFD.txt"},
      {"caf\xe9.txt", {}, "Z", "caf\xe9.txtZ", "caf\uFFFD.txtZ"},
      {"caf\xe9.txt", {kHome, kRight, kRight, kRight, kDel}, "e", "cafe.txt", "cafe.txt"},
      {"bad\xff\xfe\xc3(", {kBs}, "", "bad\xff\xfe\xc3", "bad\uFFFD\uFFFD\uFFFD"},
      {"\xe2\x94x", {kHome, kDel}, "", "\x94x", "\uFFFDx"},
      {"caf", {}, "\xe9", "caf\xe9", "caf\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysThenType(c.text, 12, c.keys, c.typed), c.result) << testing::PrintToString(c.text);
    EXPECT_EQ(Field(12), PadRight(c.shown, 12, U'▒')) << testing::PrintToString(c.text);
  }
  // Esc shows the caller's bytes again the same way.
  EXPECT_EQ(Edit("caf\xe9", 12, "", {kBs, kKeyEsc}, false), "caf\xe9");
  EXPECT_EQ(Field(5), "caf\uFFFD▒");
}

TEST_F(LineEditorTest, CtrlAsLettersInsertsControlCharacters) {
  editorOptions.ctrlAsLetters = true;
  // The literal is split because \x02c would be read as a single hex escape, 0x2C.
  EXPECT_EQ(KeysThenType("A", 12, {CtrlKey('B')}, "c"), "A\x02"
                                                        "c");
  // Control characters are drawn with their code page 437 signs, while the returned text keeps the
  // code 2.
  EXPECT_EQ(Field(4), "A☻c▒");
}

TEST_F(LineEditorTest, ShowsPromptFieldAndPad) {
  // ReadLine shows the cursor while it edits; hidden beforehand, it must be hidden again at the
  // end.
  CursorHide();
  EXPECT_EQ(Edit("AB", 8, ""), "AB");
  EXPECT_EQ(ReadScreen(6, 5, 10), "Name: ");
  EXPECT_EQ(CellAt(5, 10).attr, 0x1E);
  // Two letters and 6 pads fill the capacity of 8, columns 16 to 23; the ninth cell read lies
  // outside the field and stays blank.
  EXPECT_EQ(Field(9), "AB▒▒▒▒▒▒ ");
  EXPECT_EQ(CellAt(5, 16).attr, 0x70);
  EXPECT_EQ(CellAt(5, 23).attr, 0x70);
  EXPECT_FALSE(CurrentCursor().visible);  // as the caller had it
}

TEST_F(LineEditorTest, ExtraColumnAndPadCharacter) {
  editorOptions.extraColumn = true;
  editorOptions.padChar = U'_';
  Edit("AB", 4, "");
  // The extra column widens the field from 4 to 5 cells, so 3 pads follow AB; the capacity is
  // still 4.
  EXPECT_EQ(Field(6), "AB___ ");
}

struct ScrollCase {
  const char* name;
  const char* text;
  std::vector<KeyWord> keys;
  const char* typed;
  const char* shown;  // the 5-column field after the keys
};

class ReadLineScrollTest : public LineEditorTest,
                           public ::testing::WithParamInterface<ScrollCase> {};

// A 20-character capacity in a 5-column field scrolls to keep the cursor in it.
TEST_P(ReadLineScrollTest, NarrowFieldScrolls) {
  const ScrollCase& c = GetParam();
  editorOptions.fieldWidth = 5;
  const std::string result = KeysThenType(c.text, 20, c.keys, c.typed);
  // The added blank is the sixth cell, which shows that nothing is drawn past the field.
  EXPECT_EQ(Field(6), std::string(c.shown) + " ");
  // The keys in this table only move the cursor, so characters scrolled out of view must still be
  // in the result.
  EXPECT_EQ(TextLength(result), TextLength(c.text) + TextLength(c.typed));
}

// At the end the cursor needs a cell of its own: with 10 letters the shift grows to 6, leaving
// GHIJ and one pad. Five steps left put the cursor on index 5, before that shift, so the field
// starts there with F; a sixth step makes it start with E.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineScrollTest,
    ::testing::Values(ScrollCase{"cursor_at_end", "ABCDEFGHIJ", {}, "", "GHIJ▒"},
                      ScrollCase{"home", "ABCDEFGHIJ", {kHome}, "", "ABCDE"},
                      ScrollCase{"back_from_end", "ABCDEFGHIJ", {kLeft, kLeft, kLeft, kLeft, kLeft}, "", "FGHIJ"},
                      ScrollCase{"left_of_shown", "ABCDEFGHIJ", {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}, "", "EFGHI"},
                      ScrollCase{"typing", "", {}, "abcdef", "cdef▒"},
                      ScrollCase{"short_text", "AB", {}, "", "AB▒▒▒"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LineEditorTest, FullFieldCursorStaysOnTheLastCell) {
  // The cursor stands past 4 letters in a 4-column field. Since the field is as wide as the
  // capacity it doesn't scroll, and the cursor is held on the last cell; otherwise A would slide
  // out.
  Edit("ABCD", 4, "");
  EXPECT_EQ(Field(5), "ABCD ");
}

}  // namespace

namespace {

// The field and the cursor's column in it when the editor last read a key.
std::string seenField;
int seenCursor = 0;
// Overwrites what the read before it saw, so what remains is the state at the final Enter, with
// the case's other keys applied and drawn.
void SeeField() {
  seenField = ReadScreen(editorOptions.fieldWidth, 5, 16);
  seenCursor = CurrentCursor().col - 16;
}

// The field counts columns and shows only whole characters (the padding
// takes a column a wide character would halve); the cursor moves by
// characters, over a mark with its character, and keeps its whole
// character in the field.
TEST_F(LineEditorTest, FieldCountsColumnsAndCursorMovesByCharacters) {
  const wide_testing::Utf8Widths utf8;
  struct Case {
    const char* text;
    int width;
    std::vector<KeyWord> keys;
    std::string field;
    int cursor;
  };
  // These ideographs take 2 columns. With the cursor on the third, 4 columns before it and 2 for
  // itself exceed 5, so the shift moves to 1 and the cursor stands at column 2. In "ab日" with
  // width 3 the end needs 4 + 1 columns; shift 1 still needs 4, shift 2 needs 3, which fits. The e
  // and its mark are two code points, but one Right passes both and moves the cursor one column.
  const Case cases[] = {
      {"日本語", 5, {kHome}, "日本▒", 0},
      {"日本語", 5, {kHome, kRight, kRight}, "本語▒", 2},
      {"日本語", 5, {kHome, kRight, kRight, kLeft, kLeft}, "日本▒", 0},
      {"e\u0301te", 5, {kHome, kRight}, "e\u0301te▒▒", 1},
      {"ab日", 3, {kHome}, "ab▒", 0},
      {"ab日", 3, {}, "日▒", 2},
      {"😀x", 3, {kHome, kDel}, "x▒▒", 0},
  };
  HeadlessWatchKeyReads(SeeField);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    editorOptions.fieldWidth = c.width;
    for (KeyWord k : c.keys) HeadlessQueueKey(k);
    HeadlessQueueKey(kKeyEnter);
    std::string text = c.text;
    // The capacity of 20 exceeds the widths in the table, so the field may scroll.
    ReadLine("Name: ", 5, 10, 20, 0x1E, 0x70, escaped, text);
    EXPECT_EQ(seenField, c.field);
    EXPECT_EQ(seenCursor, c.cursor);
  }
  HeadlessWatchKeyReads(nullptr);
}

}  // namespace
