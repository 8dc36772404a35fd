/*
 * Holds the two search boxes and the checks behind them. On OK a box copies its fields into its
 * members, so even refused text is remembered, and hands them to a check function that needs no
 * window. An empty answer lets the base dialog handle OK; otherwise the message is shown, focus
 * returns to a field and the box stays open.
 */
#include "app/search_dlgs.h"

#include <cstdio>

#include "hexedit/find.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "res/resources.h"

namespace {

std::string FieldText(const platform::Dialog& dlg, unsigned id) {
    const platform::Window* field = dlg.GetDlgItem(id);
    return field ? field->GetWindowText() : std::string();
}

void SetFieldText(platform::Dialog& dlg, unsigned id, const std::string& text) {
    if (platform::Window* field = dlg.GetDlgItem(id)) field->SetWindowText(text);
}

void FocusField(platform::Dialog& dlg, unsigned id) {
    if (platform::Window* field = dlg.GetDlgItem(id)) field->SetFocus();
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// The limit itself is accepted, so with limit 0x40 the text 0x40 passes and 0x41 is refused.
// offset keeps its former value on every refusal.
std::string CheckGoToText(const std::string& text, std::uint64_t limit, std::uint64_t& offset) {
    if (Blank(text)) return "请输入一个偏移：十进制数，或以 0x 开头的十六进制数。";
    const auto parsed = hexedit::ParseOffsetText(text);
    if (!parsed) return "“" + text + "”不是有效的偏移。请输入十进制数，或以 0x 开头的十六进制数。";
    if (*parsed > limit) {
        // Two 16-digit offsets and the wording come to at most 80 bytes in UTF-8, so the message
        // is not cut.
        char buf[160];
        std::snprintf(buf, sizeof buf, "偏移 0x%llX 超出了数据范围（0 到 0x%llX）。",
                      static_cast<unsigned long long>(*parsed), static_cast<unsigned long long>(limit));
        return buf;
    }
    offset = *parsed;
    return {};
}

std::string CheckFindFields(const std::string& hexText, const std::string& plainText,
                            std::vector<unsigned char>& pattern, bool& hex) {
    // Blanks count as nothing in the hexadecimal field but are searchable text in the other: two
    // spaces there look for 20 20, and beside "4C" they count as a second entry.
    const bool hasHex = !Blank(hexText);
    if (hasHex && !plainText.empty()) return "请只填写一项：十六进制字节或文字。";
    if (!hasHex && plainText.empty()) return "请输入要查找的十六进制字节或文字。";
    if (hasHex) {
        const auto bytes = hexedit::ParseHexBytes(hexText);
        if (!bytes) return "“" + hexText + "”不是有效的十六进制字节。请输入成对的十六进制数字，例如 4C 01。";
        pattern = *bytes;
        hex = true;
        return {};
    }
    const std::string cp936 = platform::Utf8ToCp936(plainText);
    // Characters code page 936 lacks would be searched as '?'.
    if (platform::Cp936ToUtf8(cp936) != plainText) return "文字中有代码页 936 无法表示的字符，无法查找。";
    // Matching is by code page 936 bytes, so "A中" becomes 41 D6 D0.
    pattern.assign(cp936.begin(), cp936.end());
    hex = false;
    return {};
}

CGoToDlg::CGoToDlg(std::uint64_t limit) : platform::Dialog(res::IDD_GOTO), limit_(limit) {}

bool CGoToDlg::OnInitDialog() {
    SetFieldText(*this, res::IDC_GOTO_OFFSET, m_text);
    FocusField(*this, res::IDC_GOTO_OFFSET);
    return true;
}

bool CGoToDlg::OnCommand(unsigned id) {
    if (id == static_cast<unsigned>(platform::IDOK)) {
        m_text = FieldText(*this, res::IDC_GOTO_OFFSET);
        const std::string problem = CheckGoToText(m_text, limit_, m_offset);
        if (!problem.empty()) {
            platform::AppMessageBox(problem);
            FocusField(*this, res::IDC_GOTO_OFFSET);
            // Returning without calling the base class is what keeps the box open.
            return true;
        }
    }
    return platform::Dialog::OnCommand(id);
}

CFindDlg::CFindDlg() : platform::Dialog(res::IDD_FIND) {}

bool CFindDlg::OnInitDialog() {
    SetFieldText(*this, res::IDC_FIND_HEX, m_hexText);
    SetFieldText(*this, res::IDC_FIND_TEXT, m_plainText);
    // Focus goes to the field that holds the text of the last search, or to the hexadecimal one
    // when there is none.
    FocusField(*this, m_plainText.empty() ? res::IDC_FIND_HEX : res::IDC_FIND_TEXT);
    return true;
}

void CFindDlg::OnEditChanged(unsigned id) {
    if (id != res::IDC_FIND_HEX && id != res::IDC_FIND_TEXT) return;
    // An emptied field leaves the other alone. This also ends a change notice raised by the
    // clearing below, which would otherwise wipe what was just typed.
    if (FieldText(*this, id).empty()) return;
    const unsigned other = id == res::IDC_FIND_HEX ? res::IDC_FIND_TEXT : res::IDC_FIND_HEX;
    if (!FieldText(*this, other).empty()) SetFieldText(*this, other, {});
}

bool CFindDlg::OnCommand(unsigned id) {
    if (id == static_cast<unsigned>(platform::IDOK)) {
        m_hexText = FieldText(*this, res::IDC_FIND_HEX);
        m_plainText = FieldText(*this, res::IDC_FIND_TEXT);
        const std::string problem = CheckFindFields(m_hexText, m_plainText, m_pattern, m_bHex);
        if (!problem.empty()) {
            platform::AppMessageBox(problem);
            // With both fields filled, focus goes to the hexadecimal one.
            FocusField(*this, Blank(m_hexText) ? res::IDC_FIND_TEXT : res::IDC_FIND_HEX);
            return true;
        }
    }
    return platform::Dialog::OnCommand(id);
}
