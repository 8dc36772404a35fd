// Loading an object file into a CoffImage, and reading all of its bytes.
#pragma once

#include <cstddef>
#include <string>

#include "model/coff_image.h"

// The system's texts for the loader's messages (UTF-8).
inline constexpr const char* kOpenFailedText = "文件打开失败";
inline constexpr const char* kNoticeCaption = "提示";
inline constexpr const char* kDamagedObjText = "Obj可能已经损坏";
inline constexpr const char* kFileTooLargeText = "文件过大，无法打开：只能打开小于 2 GiB 的文件";
// Said beside the failure when the memory for a file's bytes (or what the viewer needs beside
// them) cannot be had.
inline constexpr const char* kNoMemoryForFileText = "内存不足，无法读入文件";

// What a load has to tell the user, said by the shell its own way: in message boxes by the
// window, as lines on standard error by --dump.
class LoadNotices {
public:
    virtual ~LoadNotices() = default;
    // The load failed: the file cannot be opened or is too large. text is the application's box
    // ("文件打开失败" whatever the reason); cause says why in the user's words ("这是一个文件夹",
    // "正被另一个程序使用", ...), "" when text says it all.
    virtual void Failed(const std::string& text, const std::string& cause) = 0;
    // The load goes on after this (a damaged header): a plain box with its caption, OK only.
    virtual void Notice(const std::string& text, const std::string& caption) = 0;
};

// How a load treats the file and the memory around it.
struct LoadOptions {
    // Exclusive: the file stays locked while the image holds it open (the window). None: read
    // whatever else holds the file (the dump, which keeps nothing open).
    platform::File::Lock lock = platform::File::Lock::Exclusive;
    // Address space that must stay free once the bytes are read: what the shell needs to go on
    // (the window to draw, its toolkit to start threads). A load that would leave less fails as
    // out of memory, with std::bad_alloc, as the read itself does.
    std::size_t headroom = 0;
};

// Closes the file that was open (on every attempt), then opens path (without sharing unless
// options.lock says otherwise), reads every byte of it once into the image's block
// (image.Bytes()), and copies the header, the section table (from offset 20) and the symbol
// table from those bytes into the records, each table capped at its capacity. Returns false,
// with no message, when path is empty or names nothing; false after Failed("文件打开失败",
// cause) when the file cannot be opened (locked by another holder, not a regular file, no
// permission, a path the system cannot reach); false after Failed saying so for a file of 2 GiB
// or more, before anything of it is read. A section count of 0xFFFF gives
// Notice("Obj可能已经损坏", "提示") and the load goes on, unless the machine is 0 too: that is
// the signature of the anonymous object headers (big-obj, short import objects). A file that
// loads starts from zeroed records, and a short one is no error: what it did not deliver stays
// zero. A failed attempt leaves no file open, and the records and the block as they were.
// A read failure throws platform::FileException (std::bad_alloc when the block, or the
// options' headroom beside it, cannot be had) after closing the file; records and block are
// then as they were.
bool LoadObjectFile(CoffImage& image, const std::string& path, LoadNotices& notices, const LoadOptions& options = {});

// Every byte of a stream that cannot be opened, mapped or locked as a file (standard input,
// often a pipe), read from fd to its end, with the notices a load of a file holding the same bytes
// gives: false after Failed with kFileTooLargeText for 2 GiB or more (a regular file before a byte
// of it is read), Notice("Obj可能已经损坏", "提示") for a damaged header. A read failure throws
// platform::FileException ("读取标准输入时出错：" and its cause), std::bad_alloc when the memory
// cannot be had; bytes are then as they were.
bool LoadObjectStream(int fd, platform::SharedBytes& bytes, LoadNotices& notices);

// Starts the file part of a load of path (the open, the length and the read of every byte) on
// a thread of its own, for the file named on the viewer's command line while its window is being
// made. The next LoadObjectFile of the same path takes what that found, waiting for it: the same
// result, messages, failures and bytes as if it had opened and read the file itself, and each
// byte still read once. A load of any other path drops it first (the file is released). A file
// it cannot open is left to the load, which opens it again and says why. It reads only when the
// file's length and headroom bytes beside it are free, so that it does not take the memory the
// shell is starting up in; when they are not, the load fails as out of memory.
void LoadAhead(const std::string& path, std::size_t headroom = 0);

// The image's whole-file block, as the last successful load read it: image.m_nWholeFileSize
// bytes, then one byte 0. Throws platform::FileException when no file is open.
const unsigned char* ReadWholeFile(CoffImage& image);
