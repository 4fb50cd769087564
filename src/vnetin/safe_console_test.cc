/*
 * Runs SafeConsole in front of a fake screen that logs each call as text, so one string comparison
 * checks both what was shown and in what order. The tests cover a screen with colours, where
 * pieces pass straight through, and one without, where they are gathered into a line. SafeConsole
 * lives in an inner block, because its destructor sends the last part line; the full log is
 * compared after that block.
 */
#include "vnetin/safe_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace vardolin::vnetin {
namespace {

// Every call that reaches the screen, in order, as text.
class CallLog : public Console {
 public:
  explicit CallLog(bool colors) : colors_(colors) {}
  // Only the foreground is logged, so "C15" says nothing about the background.
  void SetColor(int foreground, int) override { log += "C" + std::to_string(foreground) + " "; }
  bool ShowsColors() const override { return colors_; }
  void Print(std::string_view text) override { log += "P[" + std::string(text) + "] "; }
  // Shown as Print shows it; a text that is not printable ASCII must never
  // come this way, as a terminal would show its bytes unconverted.
  void PrintPlain(std::string_view text) override {
    // The mark goes in front of the usual entry, so a text sent the wrong way fails the comparison
    // even when its characters are right.
    if (!std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
      log += "NOT PLAIN ";
    Print(text);
  }
  void NewLine() override { log += "N "; }
  void MoveToColumn(int column) override { log += "M" + std::to_string(column) + " "; }
  void SetWindow(int, int) override { log += "W "; }
  void Flush() override { log += "F "; }
  void PrintError(std::string_view text) override { log += "E[" + std::string(text) + "] "; }

  std::string log;

 private:
  bool colors_;
};

// One line in coloured pieces, with text from another realm in it.
void RecordLine(Console& c) {
  c.SetColor(kWhite);
  c.Print("   (");
  c.SetColor(kGrey);
  c.Print("   12");
  c.SetColor(kWhite);
  c.Print(") ");
  // Escape and 0x7F are to come out as "?", while "[2J" is printable and 0xDB lies above the
  // control range, so both stay.
  c.PrintLine("for \x1b[2Jx\x7f\xdb");
}

TEST(SafeConsoleTest, WhatReachesTheScreen) {
  struct Case {
    const char* name;
    bool colors;
    std::function<void(Console&)> show;
    std::string screen;
  };
  const Case cases[] = {
      {"pieces pass one by one where colours show", true, RecordLine,
       "C15 P[   (] C7 P[   12] C15 P[) ] P[for ?[2Jx?\xdb] N "},
      {"one line, masked, where none show", false, RecordLine,
       "P[   (   12) for ?[2Jx?\xdb] N "},
      {"a part line goes first: error, column, flush, window", false,
       [](Console& c) {
         // Gathered with no line end, so PrintError has to push it out first: "P[a?]" comes before
         // "E[bad?]". The texts b, c and d do the same for the other calls.
         c.Print("a\x07");
         c.PrintError("bad\x1b");
         c.Print("b");
         c.MoveToColumn(9);
         c.Print("c");
         c.Flush();
         c.Print("d");
         c.SetWindow(2, 0);
       },
       "P[a?] E[bad?] P[b] M9 P[c] F P[d] W "},
      {"an error is masked where colours show", true,
       [](Console& c) { c.PrintError("bad\x1b"); }, "E[bad?] "},
      {"nothing gathered, nothing printed", false,
       [](Console& c) {
         // An empty line_ must not cause an empty "P[]" entry.
         c.NewLine();
         c.Flush();
       },
       "N F "},
  };
  for (const Case& k : cases) {
    CallLog screen(k.colors);
    {
      // Destroyed before the comparison, so that text still gathered counts too.
      SafeConsole safe(screen);
      k.show(safe);
    }
    EXPECT_EQ(screen.log, k.screen) << k.name;
  }
}

TEST(SafeConsoleTest, PiecesInTheirColoursShowAsPrintedOneByOne) {
  for (const bool colors : {true, false}) {
    CallLog by_one(colors), at_once(colors);
    {
      SafeConsole one(by_one), once(at_once);
      RecordLine(one);
      // The same pieces as in RecordLine, given in one call. With colours the log must still show
      // a colour before each piece; without, both ways end in a single text.
      once.Print({{kWhite, "   ("}, {kGrey, "   12"}, {kWhite, ") "}});
      once.PrintLine("for \x1b[2Jx\x7f\xdb");
    }
    EXPECT_EQ(at_once.log, by_one.log) << "colours shown: " << colors;
  }
}

TEST(SafeConsoleTest, APartLineLeftAtTheEndIsShown) {
  CallLog screen(false);
  {
    SafeConsole safe(screen);
    safe.Print("Closing \x1b...");
    // With no line end yet, nothing may have reached the screen.
    EXPECT_EQ(screen.log, "");
  }
  EXPECT_EQ(screen.log, "P[Closing ?...] ");
}

}  // namespace
}  // namespace vardolin::vnetin
