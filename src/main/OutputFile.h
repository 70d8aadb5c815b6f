#pragma once
// OutputFile: a file the client writes from the start (a screenshot, a trace).
// Every write, the flush and the close are checked; a file that could not be
// written whole is removed, so a full disk never leaves a truncated file that
// looks finished. Paths that are not regular files (/dev/null) are written
// the same way but never removed.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace pellino::main {

class OutputFile {
public:
    // Creates or truncates the file; nullptr and `error` when it cannot be opened.
    static std::unique_ptr<OutputFile> Create(const std::string& path, std::string* error);
    ~OutputFile();  // an uncommitted file is discarded

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends; false (and Error()) once any write has failed.
    bool Write(std::string_view data);
    // The open stream, for writers that take one; Commit checks what they wrote.
    std::FILE* Stream() { return file_; }
    // Flushes, syncs and closes; false (the partial file removed) when anything failed.
    bool Commit();
    // Closes and removes the file (a failed writer's result); nothing once committed.
    void Discard();

    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    OutputFile(std::string path, std::FILE* file, bool regular);
    void Fail(const char* what, int err);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool regular_ = true;
    bool committed_ = false;
    std::string error_;
};

}  // namespace pellino::main
