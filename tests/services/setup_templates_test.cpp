// Both link modules carry setup pages 103 and 104 exactly as laid out: the
// dialog's style, place, size and font, and every control in tab order with
// its number, class, text, style, place and size. The templates are read
// from the modules loaded as data files, so no code of theirs runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "frame/dialog_ids.h"

namespace {

// Predefined window classes as a template names them by atom.
constexpr WORD kButton = 0x0080;
constexpr WORD kEdit = 0x0081;
constexpr WORD kStatic = 0x0082;
constexpr WORD kComboBox = 0x0085;
// The field of a closed drop-down list: the rest of a combo box's height is
// its list, which may reach past the page.
constexpr short kClosedComboHeight = 14;

// Shared by every control here. A template that dropped WS_VISIBLE from one of them would fail the
// exact comparison of styles.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroupText = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kDropDownList = kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kPushButton = kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kCheckBox = kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP;
constexpr DWORD kPathEdit =
    kChild | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_LOWERCASE;

// DS_SETFONT matters to the reader as well: it says that a point size and a face name follow the
// title.
constexpr DWORD kPanelStyle = WS_POPUP | WS_VISIBLE | WS_BORDER | DS_SETFONT;
// WS_CAPTION already contains WS_BORDER, so the border is not named again.
constexpr DWORD kFramedStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;

struct Control {
  int id;
  WORD classAtom;
  std::string text;
  DWORD style;
  short x, y, cx, cy;
  // Compares every field, which lets a test compare whole lists of controls with a single
  // expectation.
  bool operator==(const Control&) const = default;
};

// Used by the test framework when a comparison fails. The class and style are printed in
// hexadecimal, and the stream is set back to decimal for the numbers that follow.
std::ostream& operator<<(std::ostream& out, const Control& c) {
  return out << "{id " << c.id << ", class 0x" << std::hex << c.classAtom << ", \"" << c.text
             << "\", style 0x" << c.style << std::dec << ", " << c.x << "," << c.y << " " << c.cx
             << "x" << c.cy << "}";
}

struct Dialog {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  WORD pointSize = 0;
  std::string face;
  std::vector<Control> controls;
};

// Reads a DLGTEMPLATE and its items; every read is checked against the
// resource's size, so a damaged template gives nullopt instead of a crash.
class TemplateReader {
 public:
  // The bytes are only borrowed, so they must outlive the reader. The Dialog that Read returns
  // holds copies and does not depend on them.
  TemplateReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  std::optional<Dialog> Read() {
    Dialog d;
    WORD count = 0;
    // The fields have no names in the data, so the order of these reads is the format itself. Each
    // || stops at the first read that fails.
    if (!Dword(d.style) || !Dword(d.exStyle) || !Word(count) || !Short(d.x) || !Short(d.y) ||
        !Short(d.cx) || !Short(d.cy)) {
      return std::nullopt;
    }
    std::string menu, className;
    // Takes ordinals that no test looks at, since NameOrOrdinal needs somewhere to put them.
    WORD unusedOrdinal = 0;
    if (!NameOrOrdinal(menu, unusedOrdinal) || !NameOrOrdinal(className, unusedOrdinal) ||
        !Text(d.title)) {
      return std::nullopt;
    }
    // The font fields exist only with DS_SETFONT. Reading them without it would swallow the start
    // of the first control.
    if ((d.style & DS_SETFONT) != 0 && (!Word(d.pointSize) || !Text(d.face))) return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
      Control c{};
      DWORD exStyle = 0;
      WORD id = 0, extra = 0;
      std::string classText;
      // Each item begins on a four-byte boundary and ends with a count of extra bytes, which are
      // skipped. A class given by name leaves classAtom at 0, which equals none of the expected
      // classes.
      if (!AlignToDword() || !Dword(c.style) || !Dword(exStyle) || !Short(c.x) || !Short(c.y) ||
          !Short(c.cx) || !Short(c.cy) || !Word(id) || !NameOrOrdinal(classText, c.classAtom) ||
          !NameOrOrdinal(c.text, unusedOrdinal) || !Word(extra) || !Skip(extra)) {
        return std::nullopt;
      }
      // The cast to short keeps the sign, so a stored 0xFFFF becomes -1 and not 65535.
      c.id = static_cast<short>(id);
      d.controls.push_back(c);
    }
    return d;
  }

 private:
  // Copies by memcpy because a field may lie at any address, and moves at_ only when the whole
  // field was there.
  bool Take(void* out, size_t bytes) {
    if (at_ + bytes > size_) return false;
    memcpy(out, data_ + at_, bytes);
    at_ += bytes;
    return true;
  }
  bool Dword(DWORD& v) { return Take(&v, sizeof(v)); }
  bool Word(WORD& v) { return Take(&v, sizeof(v)); }
  bool Short(short& v) { return Take(&v, sizeof(v)); }
  bool Skip(size_t bytes) {
    if (at_ + bytes > size_) return false;
    at_ += bytes;
    return true;
  }
  // Counted from the start of the resource: at 18, the length of the fixed header, it skips 2
  // bytes, and at 20 it skips none.
  bool AlignToDword() { return Skip((4 - at_ % 4) % 4); }
  // A zero-ended UTF-16 text; the pages use ASCII only.
  bool Text(std::string& out) {
    // Ends with true at the zero, which is consumed, or with false when the data runs out before
    // one is found.
    for (WORD ch = 0; Word(ch);) {
      if (ch == 0) return true;
      // A character outside ASCII becomes '?', so it shows up as a wrong text in the comparison
      // and does not stop the reading.
      out.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    }
    return false;
  }
  // 0xFFFF and an ordinal, or a text.
  bool NameOrOrdinal(std::string& text, WORD& ordinal) {
    WORD first = 0;
    if (!Word(first)) return false;
    // An ordinal leaves the text untouched, and a text leaves the ordinal untouched, so callers
    // set both to a known value beforehand.
    if (first == 0xFFFF) return Word(ordinal);
    if (first == 0) return true;
    // The word just read is the first character of the text, so the position goes back by its two
    // bytes and Text reads it again.
    at_ -= sizeof(first);
    return Text(text);
  }

  const unsigned char* data_;
  size_t size_;
  size_t at_ = 0;
};

struct TemplateCase {
  const char* module;
  int templateId;
  DWORD style;
  short x, y, cx, cy;
  std::vector<Control> controls;
};

// Found by the test framework through the argument's type, it keeps a failing case's description
// to the module and page number.
void PrintTo(const TemplateCase& c, std::ostream* out) {
  *out << c.module << " " << c.templateId;
}

// These constants hold what the pages share and leave the place at zero for At to fill in. A label
// stands just before its box in the tab order, because the key marked with & moves the focus on to
// the next control that can take it.
const Control kOcrPackageText{IDC_NONE, kStatic, "OCR &Package", kGroupText, 0, 0, 0, 0};
const Control kPackageCombo{IDC_OCR_PACKAGE, kComboBox, "", kDropDownList, 0, 0, 0, 0};
const Control kSettingsButton{IDC_OCR_SETTINGS, kButton, "OCR &Settings...", kPushButton,
                              0, 0, 0, 0};
const Control kFormatText{IDC_NONE, kStatic, "Document &Format", kGroupText, 0, 0, 0, 0};
const Control kFormatCombo{IDC_DOCUMENT_FORMAT, kComboBox, "", kDropDownList, 0, 0, 0, 0};
const Control kIconBox{IDC_DISPLAY_ICON, kButton, "&Display Link Icon", kCheckBox, 0, 0, 0, 0};
const Control kProgramText{IDC_NONE, kStatic, "&Word Processor Application", kGroupText,
                           0, 0, 0, 0};
const Control kBrowseButton{IDC_BROWSE, kButton, "&Browse...", kPushButton, 0, 0, 0, 0};
const Control kProgramEdit{IDC_WORD_PROCESSOR, kEdit, "", kPathEdit, 0, 0, 0, 0};

// Works on its own copy, so one constant can be placed differently on several pages.
Control At(Control c, short x, short y, short cx, short cy) {
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  return c;
}

const TemplateCase kTemplates[] = {
    {"ocrrelay.dll", IDD_SETUP_DEFINITION, kPanelStyle, 17, 58, 196, 178,
     {At(kOcrPackageText, 5, 9, 115, 10), At(kPackageCombo, 4, 23, 186, 52),
      At(kSettingsButton, 115, 42, 75, 14), At(kFormatText, 5, 63, 115, 10),
      At(kFormatCombo, 4, 78, 186, 68), At(kIconBox, 4, 164, 100, 10)}},
    {"ocrrelay.dll", IDD_SETUP_ANY_WORD_PROCESSOR, kPanelStyle, 17, 58, 196, 178,
     {At(kProgramText, 5, 14, 116, 10), At(kBrowseButton, 143, 10, 48, 14),
      At(kProgramEdit, 5, 26, 186, 14), At(kOcrPackageText, 5, 64, 74, 10),
      At(kPackageCombo, 5, 76, 186, 52), At(kSettingsButton, 116, 59, 75, 14),
      At(kFormatText, 5, 100, 115, 10), At(kFormatCombo, 5, 113, 186, 68),
      At(kIconBox, 4, 164, 100, 10)}},
    // 173 high rather than 147, so that the check box at 157 is on the page.
    {"profrelay.dll", IDD_SETUP_DEFINITION, kFramedStyle, 17, 58, 204, 173,
     {At(kOcrPackageText, 15, 7, 115, 10), At(kPackageCombo, 14, 20, 186, 52),
      At(kSettingsButton, 125, 40, 75, 14), At(kFormatText, 15, 60, 115, 10),
      At(kFormatCombo, 14, 75, 186, 68), At(kIconBox, 15, 157, 100, 10)}},
    {"profrelay.dll", IDD_SETUP_ANY_WORD_PROCESSOR, kFramedStyle, 17, 58, 204, 173,
     {At(kProgramText, 15, 15, 129, 10), At(kBrowseButton, 153, 12, 48, 14),
      At(kProgramEdit, 14, 30, 186, 12), At(kOcrPackageText, 15, 65, 115, 10),
      At(kPackageCombo, 14, 78, 186, 52), At(kSettingsButton, 125, 98, 75, 14),
      At(kFormatText, 15, 120, 115, 10), At(kFormatCombo, 15, 135, 186, 68),
      At(kIconBox, 15, 157, 100, 10)}},
};

class SetupPageTemplate : public ::testing::TestWithParam<TemplateCase> {
 protected:
  void SetUp() override {
    // Loaded as a data file, the module can be searched for resources only, which is enough for
    // the functions used here.
    module_ = LoadLibraryExA(devkit::BinPath(GetParam().module).c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  std::optional<Dialog> ReadTemplate(int id) {
    HRSRC info = FindResourceA(module_, MAKEINTRESOURCEA(id), RT_DIALOG);
    if (info == nullptr) return std::nullopt;
    // LockResource gives null when LoadResource has failed, so the one check below covers both.
    // Neither result has to be freed.
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module_, info)));
    if (data == nullptr) return std::nullopt;
    return TemplateReader(data, SizeofResource(module_, info)).Read();
  }

  HMODULE module_ = nullptr;
};

TEST_P(SetupPageTemplate, IsLaidOutAsThePageNeedsIt) {
  const TemplateCase& c = GetParam();
  std::optional<Dialog> dialog = ReadTemplate(c.templateId);
  // Both a missing and an unreadable template end here, before the empty value would be used.
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(dialog->style, c.style) << std::hex << dialog->style;
  EXPECT_EQ(dialog->exStyle, 0u);
  EXPECT_EQ(dialog->x, c.x);
  EXPECT_EQ(dialog->y, c.y);
  EXPECT_EQ(dialog->cx, c.cx);
  EXPECT_EQ(dialog->cy, c.cy);
  EXPECT_EQ(dialog->title, "");
  EXPECT_EQ(dialog->pointSize, 8);
  EXPECT_EQ(dialog->face, "Helv");
  // The order counts as well as the content, so a control that is added, missing or moved in the
  // tab order fails.
  EXPECT_EQ(dialog->controls, c.controls);
}

TEST_P(SetupPageTemplate, EveryControlLiesOnThePage) {
  std::optional<Dialog> dialog = ReadTemplate(GetParam().templateId);
  ASSERT_TRUE(dialog.has_value());
  for (const Control& control : dialog->controls) {
    // A control without a text is named by its number in the failure message.
    SCOPED_TRACE(control.text.empty() ? std::to_string(control.id) : control.text);
    // The format box at 113 with a height of 68 reaches 181 on a page of 178, but its closed field
    // ends at 127.
    short height = control.classAtom == kComboBox ? kClosedComboHeight : control.cy;
    EXPECT_GE(control.x, 0);
    EXPECT_GE(control.y, 0);
    EXPECT_LE(control.x + control.cx, dialog->cx);
    EXPECT_LE(control.y + height, dialog->cy);
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, SetupPageTemplate, ::testing::ValuesIn(kTemplates),
                         [](const auto& info) {
                           // Test names may not contain a dot, so the extension is cut off. The
                           // page number keeps a module's two cases apart, as in "ocrrelay_103".
                           std::string name = info.param.module;
                           name = name.substr(0, name.find('.'));
                           return name + "_" + std::to_string(info.param.templateId);
                         });

}  // namespace
