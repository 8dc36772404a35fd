// The boxes of the 查找 menu: 转到偏移 (one offset) and 查找 (hexadecimal bytes or text). Each
// checks what was typed when OK is pressed and stays open with a message while it is not usable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

class CGoToDlg : public platform::Dialog {
public:
    // limit: the largest offset that may be entered (the data size: the end position).
    explicit CGoToDlg(std::uint64_t limit);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id) override;

    std::string m_text;          // the field as typed (kept for the next time)
    std::uint64_t m_offset = 0;  // after IDOK

private:
    std::uint64_t limit_;
};

class CFindDlg : public platform::Dialog {
public:
    CFindDlg();
    bool OnInitDialog() override;
    bool OnCommand(unsigned id) override;
    // Typing into one field clears the other: only one of them is looked for.
    void OnEditChanged(unsigned id) override;

    std::string m_hexText;  // the fields as typed, UTF-8 (kept for the next time)
    std::string m_plainText;
    // After IDOK: the bytes to find and whether they were given as hexadecimal.
    std::vector<unsigned char> m_pattern;
    bool m_bHex = true;
};

// What the Go to box says of a typed offset: "" when it is usable (offset set), else the message.
std::string CheckGoToText(const std::string& text, std::uint64_t limit, std::uint64_t& offset);
// What the Find box says of its two fields: "" when usable (pattern and hex set), else the message.
std::string CheckFindFields(const std::string& hexText, const std::string& plainText,
                            std::vector<unsigned char>& pattern, bool& hex);
