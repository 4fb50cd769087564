/*
 * Prints the upgrade question and loops over keys until Y, N or the end of input settles the
 * answer.
 */
#include "upgrade/confirmation.h"

#include <string>

#include "data/coding.h"

namespace vardolin::upgrade {

Answer AskToUpgrade(Console& console, Keyboard& keyboard) {
  console.NewLine();
  console.PrintLine(
      "Config, User and Version check passed OK. Do you wish to run this "
      "utility");
  console.Print(
      "and upgrade your Vardolin 2.20 game to operate with version 2.21? "
      "(Y/N) : ");
  // The prompt ends without a line break; once a key has been echoed with PrintLine the line is
  // closed, and end of input needs one break fewer.
  bool prompt_line_open = true;
  for (;;) {
    const int key = keyboard.WaitKey();
    // Tested before the cast to char, which would turn the end marker into an ordinary character.
    if (key < 0) {
      if (prompt_line_open) console.NewLine();
      console.NewLine();
      console.PrintLine(
          "No answer given: end of input. Returning you to the system with "
          "no changes applied.");
      return Answer::kNoAnswer;
    }
    const std::string c = ToUpper(std::string(1, static_cast<char>(key)));
    console.PrintLine(c);
    prompt_line_open = false;
    if (c == "N") {
      console.NewLine();
      console.PrintLine(
          "OK. Returning you to the system with no changes applied.");
      return Answer::kNo;
    }
    if (c == "Y") return Answer::kYes;
  }
}

}  // namespace vardolin::upgrade
