/*
 * Gates each step on the first recorded error: once error_ is set, Write refuses and Commit skips
 * its remaining checks, yet Commit still closes the stream and removes a regular file. A file
 * starts in Create and ends in Commit or Discard. Both leave file_ null, which makes later writes
 * fail and the destructor do nothing.
 */
#include "main/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pellino::main {

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // A failed fstat counts as not regular, so a path of unknown kind is never synced or removed.
    const bool regular = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    return std::unique_ptr<OutputFile>(new OutputFile(path, f, regular));
}

OutputFile::OutputFile(std::string path, std::FILE* file, bool regular)
    : path_(std::move(path)), file_(file), regular_(regular) {}

OutputFile::~OutputFile() {
    if (file_ != nullptr) Discard();
}

void OutputFile::Fail(const char* what, int err) {
    if (error_.empty()) error_ = std::string(what) + " " + path_ + ": " + std::strerror(err);
}

bool OutputFile::Write(std::string_view data) {
    if (file_ == nullptr || !error_.empty()) return false;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
        // errno can still be 0 after a short write, and its text would then read as success.
        Fail("cannot write", errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool OutputFile::Commit() {
    if (file_ == nullptr) return false;
    // Catches failed writes made through Stream(), which leave no message in error_.
    if (error_.empty() && std::ferror(file_)) Fail("cannot write", EIO);
    if (error_.empty() && std::fflush(file_) != 0) Fail("cannot write", errno);
    // Data the system has only buffered is not on the disk yet; a full disk can
    // still refuse it here. Devices and pipes need no sync.
    if (error_.empty() && regular_ && ::fsync(::fileno(file_)) != 0) Fail("cannot write", errno);
    std::FILE* f = file_;
    // Cleared first because fclose ends the stream even when it fails; the destructor must not
    // close it again.
    file_ = nullptr;
    if (std::fclose(f) != 0) Fail("cannot close", errno);
    if (!error_.empty()) {
        if (regular_) ::unlink(path_.c_str());
        return false;
    }
    committed_ = true;
    return true;
}

void OutputFile::Discard() {
    if (committed_) return;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (regular_) ::unlink(path_.c_str());
}

}  // namespace pellino::main
