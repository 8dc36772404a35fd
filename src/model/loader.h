// Loading an object file into a CoffImage, and reading all of its bytes.
#pragma once

#include <string>

#include "model/coff_image.h"

// The system's texts for the loader's messages (UTF-8).
inline constexpr const char* kOpenFailedText = "文件打开失败";
inline constexpr const char* kNoticeCaption = "提示";
inline constexpr const char* kDamagedObjText = "Obj可能已经损坏";
inline constexpr const char* kFileTooLargeText = "文件过大，无法打开：只能打开小于 2 GiB 的文件";

// Closes the file that was open (on every attempt), then opens path without sharing and reads
// the header, the section table (from offset 20) and the symbol table into the image, each table
// with one read and capped at its capacity. Returns false, with no message, when path is empty
// or names nothing; false after the box "文件打开失败" when the file cannot be opened (locked,
// not a regular file, no permission); false after a box saying so for a file of 2 GiB or more,
// before anything of it is read. A section count of 0xFFFF shows "Obj可能已经损坏" (caption
// "提示", OK only) and the load goes on. A file that opens starts from zeroed records, and a
// short one is no error: what it did not deliver stays zero. A failed attempt leaves no file open
// and the records as they were.
// A read or seek failure throws platform::FileException (the file stays open).
bool LoadObjectFile(CoffImage& image, const std::string& path);

// Replaces the image's whole-file block with a fresh one holding every byte of the open file
// and returns it. The block is one byte longer than what was read; that byte is 0.
// image.m_nWholeFileSize is the number of bytes that were read: pass that, not a length taken
// before the call, since the file may have changed in between. Throws platform::FileException
// when no file is open, on a read failure, or when the file has grown to 2 GiB or more;
// std::bad_alloc when the block cannot be had. The previous block is released first.
const unsigned char* ReadWholeFile(CoffImage& image);
