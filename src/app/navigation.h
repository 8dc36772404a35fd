// The 查找 and 视图 menus' commands and the ties between the hex editor and the structure tree:
// go to an offset, find bytes, locate the caret's structure, follow the caret in the tree, the
// tooltip of a hovered byte, the muted bytes no structure claims and the note of the file's problems.
#pragma once

#include <string>
#include <vector>

#include "app/structure_index.h"

class CMainFrame;
class CHexEditor;
struct CoffImage;

// Posted to the main frame after an open: the file's note is said again once the messages
// queued before it (the frame's first idle prompt among them) have been handled.
constexpr unsigned WM_SHOW_FILE_NOTE = 0x8001;  // WM_APP + 1

class CNavigation {
public:
    explicit CNavigation(CMainFrame& frame);
    ~CNavigation();
    CNavigation(const CNavigation&) = delete;
    CNavigation& operator=(const CNavigation&) = delete;

    // A file was opened (before its bytes reach the editor): the structures are looked up anew,
    // the editor's hooks and muted ranges set, and pane 0 notes the problems the file has.
    void FileOpened(const CoffImage& image);
    // The file's bytes are gone: nothing is looked up in them any more.
    void FileClosed();

    // Pane 0 says what is wrong with the file (nothing when all is well).
    void ShowFileNote();

    bool OnCommand(unsigned id);
    bool OnUpdateCommand(unsigned id, bool* enabled);
    bool IsChecked(unsigned id) const;

    bool FollowsCaret() const { return followCaret_; }
    const StructureIndex& Index() const { return index_; }

    // The commands.
    void GoToOffset();
    void Find();
    // F3 / Shift+F3: the last pattern again from past the caret (before it); without one, Find.
    void FindAgain(bool forward);
    void LocateStructure();
    void ToggleFollowCaret();

private:
    CHexEditor* Editor() const;
    void Hook();
    void CaretMoved(int offset);
    void Search(int from, bool forward);
    // Pane 0 of the status bar: stays until the next prompt replaces it.
    void Say(const std::string& text);

    CMainFrame& frame_;
    StructureIndex index_;
    bool followCaret_ = true;
    std::string goToText_;
    std::string findHex_;
    std::string findText_;
    std::vector<unsigned char> pattern_;
    bool patternHex_ = true;
    std::string note_;  // what pane 0 says after the open, "" for nothing
};
