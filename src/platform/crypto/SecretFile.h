#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/crypto/Crypto.h"

namespace pellino::platform {

// A small file of secret bytes that only this user may read: the per-install key, the device id,
// the guest credential. The file is trusted only when it is a regular file owned by this user that
// holds exactly the expected number of bytes; a symbolic link, a FIFO, a folder, a file of another
// owner or size, and any read error are refused with a message and never replaced. Only a file that
// does not exist is created: the new bytes go to a unique temporary file that is linked into place,
// so of two programs starting at once one wins and the other reads the winner's bytes.
class SecretFile {
public:
    struct Result {
        std::optional<Bytes> value;  // set on success
        std::string error;           // why not, naming the file
        bool created = false;        // the file did not exist and was written now
    };

    // Reads the file, or creates it from fresh() when it does not exist. fresh() must return
    // exactly size bytes; anything else (no randomness) is an error and nothing is written.
    static Result ReadOrCreate(const std::string& path, std::size_t size, const std::function<Bytes()>& fresh);
    // Reads an existing file under the same checks; nothing is created.
    static Result Read(const std::string& path, std::size_t size);
};

}  // namespace pellino::platform
