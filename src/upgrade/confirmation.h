#ifndef VARDOLIN_UPGRADE_CONFIRMATION_H_
#define VARDOLIN_UPGRADE_CONFIRMATION_H_

#include "platform/console.h"

namespace vardolin::upgrade {

enum class Answer {
  kYes,
  kNo,
  kNoAnswer,  // the input ended before a Y or an N
};

// Asks whether to upgrade and waits for a Y or an N key (either case); every
// key is shown on a line of its own and any other key waits for the next.
// For anything but a Y, shows that nothing was changed.
Answer AskToUpgrade(Console& console, Keyboard& keyboard);

}  // namespace vardolin::upgrade

#endif  // VARDOLIN_UPGRADE_CONFIRMATION_H_
