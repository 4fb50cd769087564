#ifndef VARDOLIN_PLATFORM_ERROR_H_
#define VARDOLIN_PLATFORM_ERROR_H_

#include <stdexcept>
#include <string>

namespace vardolin {

// Failure codes reported in the fatal-error report. The numbers follow the
// classic run-time error numbering the sysops know from the DOS programs.
enum ErrorCode : int {
  kErrIllegalFunction = 5,
  kErrOverflow = 6,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrInternal = 51,
  kErrBadFileName = 52,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrFileExists = 58,
  kErrDiskFull = 61,
  kErrReadPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrPermissionDenied = 70,
  kErrPathAccess = 75,
  kErrPathNotFound = 76,
};

// The one error type of the system: an unexpected failure that ends the run.
// Only each program's run boundary catches it and writes the fatal-error
// report.
class FatalError : public std::runtime_error {
 public:
  FatalError(int code, const std::string& what)
      : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Maps an errno value of a failed system call to a failure code.
int ErrorCodeFromErrno(int err);

[[noreturn]] void ThrowErrno(int err, const std::string& what);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_ERROR_H_
