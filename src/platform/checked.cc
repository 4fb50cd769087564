/*
 * Throws the two fatal errors that the checked arithmetic templates raise.
 */
#include "platform/checked.h"

namespace vardolin {

void ThrowOverflow() { throw FatalError(kErrOverflow, "Overflow"); }

void ThrowDivisionByZero() {
  throw FatalError(kErrDivisionByZero, "Division by zero");
}

}  // namespace vardolin
