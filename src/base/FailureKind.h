#pragma once
// The kinds of failure an operation reports, without any toolkit: the serial layer (which builds
// on its own, also for Windows) and every layer above share them.
//
// Thread ownership: none (a value type).

// What kind of failure it was, so that a caller can choose its message without parsing text.
enum class FailureKind {
    None,              // it worked
    NotFound,          // no such file or device
    NotRegularFile,    // the path names a directory, a device or another special file
    NotSerialDevice,   // the path exists but is no serial device
    PermissionDenied,  // the user may not open it
    Busy,              // another program holds it
    TooLarge,          // beyond the size the program reads
    WriterUnavailable, // the writer of the format could not be started at all
    Io,                // reading, writing or configuring failed on the way
};
