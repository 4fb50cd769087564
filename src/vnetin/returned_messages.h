#ifndef VARDOLIN_VNETIN_RETURNED_MESSAGES_H_
#define VARDOLIN_VNETIN_RETURNED_MESSAGES_H_

#include <cstdint>

#include "vnetin/letter_catalogue.h"
#include "vnetin/run_state.h"

namespace vardolin::vnetin {

// Answers the current group with the letter of `code`: a reply group
// (header, missive, one line record per line) addressed to the group's
// origin, appended to the local transit file. `v` holds what the handler
// prepared; sender, title, agent, realm, the user in hand and the report
// lines are filled in here. An unknown code writes nothing.
void ReturnMessage(VnetinRun& run, int16_t code, LetterValues v = {});

// {title} for the player a letter answers: the gender the group header
// carries for him.
const char* TitleFor(char sender_gender);

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_RETURNED_MESSAGES_H_
