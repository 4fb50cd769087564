/*
 * Turns errno values into the failure codes of the fatal-error report and throws them as
 * FatalError with the system's own text; an errno that is not listed counts as a device error.
 */
#include "platform/error.h"

#include <cerrno>
#include <cstring>

namespace vardolin {

int ErrorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case EEXIST: return kErrFileExists;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileName;
    case EISDIR: return kErrPathAccess;
    default: return kErrDeviceIo;
  }
}

void ThrowErrno(int err, const std::string& what) {
  throw FatalError(ErrorCodeFromErrno(err), what + ": " + std::strerror(err));
}

}  // namespace vardolin
