#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace bramble {

// Malformed data: a damaged package, save, script line or text form. Carries where it went wrong
// when that is known (a byte offset or a line number; -1 when unknown).
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message, std::int64_t where = -1)
        : std::runtime_error(message), where_(where) {}
    std::int64_t where() const noexcept { return where_; }

private:
    std::int64_t where_;
};

// A file could not be opened, read, written, renamed or removed.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture or sound file that was found but does not decode (damaged, cut short, or too large).
class DecoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation called in a state that does not allow it ("MaxElement() on empty collection").
class InvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A case the code does not handle ("Flowchart only supports decision nodes with two or three paths").
class NotImplemented : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A member that a component or an option expects in the scene is missing.
class MissingMember : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace bramble
