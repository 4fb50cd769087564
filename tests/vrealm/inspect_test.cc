// The kit's views of a realm: what is waiting, the node list, the logs, the
// network map and the news page (the pages rendered in a real browser).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/page_render.h"
#include "tests/support/test_support.h"
#include "transit/transit_header.h"

namespace vardolin {
namespace {

using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

// Drives the command-line programs against a small network built afresh for each test, then looks
// for expected fragments in their text, JSON, SVG and HTML output. The fixture creates the hub and
// its player; a test then adds orders, runs vnetout or plants files, and only afterwards asks
// vrealm for a view, since the views report what those steps left on disk. vrealm runs from the
// temporary directory and is given the hub's path, while vnetout runs inside the hub. This fixed
// clock keeps the dates in logs and listings predictable.
const std::map<std::string, std::string> kNow = {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}};

RunResult Exec(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd) {
  return RunProgram(program, args, cwd, "", kNow);
}

// A hub with two downlinks, a node behind one of them, an inactive node
// behind the coordinator, one missive sent and one held invasion waiting.
class InspectTest : public ::testing::Test {
 protected:
  // A failed ASSERT here only leaves SetUp, but gtest then skips the test body, so no test runs
  // against a half-built hub. The node options fix the routes expected later: 1:100/4 connects
  // through 1:100/2, and 1:100/5 names no connection and so falls to the coordinator. The angle
  // brackets in "Leaf <3>" are there to exercise escaping in the pages.
  void SetUp() override {
    ASSERT_EQ(Exec("vrealm",
                  {"new", Hub(), "--name", "Hub", "--uplink", "1:100/100", "--node",
                   "1:100/2,connect=1:100/1,name=Leaf Two", "--node",
                   "1:100/3,connect=1:100/1,name=Leaf <3>,mail=hold", "--node",
                   "1:100/4,connect=1:100/2,name=Far Four", "--node", "1:100/5,status=100"},
                  dir_.path())
                  .exit_code,
              0);
    // The act commands below order as player Alice, so she has to exist before any of them runs.
    ASSERT_EQ(Exec("vrealm", {"user", "add", Hub(), "--name", "Alice", "--handle", "Al"},
                  dir_.path())
                  .exit_code,
              0);
  }
  std::string Hub() { return dir_ / "hub"; }
  // gtest builds a new fixture object for each test, so each starts in its own directory and names
  // such as 2.msg and VN001003.01A can be written out literally.
  TempDir dir_;
};

TEST_F(InspectTest, NodesShowEveryRoute) {
  RunResult r = Exec("vrealm", {"nodes", Hub()}, dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The rows are matched with their exact column spacing, so a change of column width or a longer
  // name in SetUp means editing them.
  const char* rows[] = {
      "1  1:100/1    Hub            Sysop  active       direct  this realm",
      "2  1:100/100  Coordinator    Sysop  coordinator  direct  uplink",
      "3  1:100/2    Leaf Two       Sysop  active       direct  direct",
      "4  1:100/3    Leaf <3>       Sysop  active       hold    direct",
      "5  1:100/4    Far Four       Sysop  active       direct  via Leaf Two",
      "6  1:100/5    Realm 1:100/5  Sysop  inactive     direct  via Coordinator",
  };
  for (const char* row : rows) EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
  RunResult j = Exec("vrealm", {"nodes", Hub(), "--json"}, dir_.path());
  ASSERT_EQ(j.exit_code, 0);
  auto doc = nlohmann::json::parse(j.out);
  ASSERT_EQ(doc["nodes"].size(), 6u);
  EXPECT_EQ(doc["nodes"][4]["route"], "via Leaf Two");
  // The array index counts from 0 but via_record is the number in the table's first column: entry
  // 4 is Far Four, row 5, and its route goes through Leaf Two, row 3.
  EXPECT_EQ(doc["nodes"][4]["via_record"], 3);
}

TEST_F(InspectTest, StatusShowsWhatIsWaitingAndWhy) {
  // One missive goes out as a packet with its attach; an invasion order
  // stays held in the transit file.
  ASSERT_EQ(Exec("vrealm", {"act", Hub(), "9", "--to", "1:100/4", "--player", "Alice",
                           "--handle", "Bob", "--line", "hello"},
                dir_.path())
                .exit_code,
            0);
  // Must run between the two orders: it packs the missive, and the invasion ordered afterwards is
  // then the one group still in the local transit file.
  ASSERT_EQ(Exec("vnetout", {}, Hub()).exit_code, 0);
  // RaidDate is the year followed by the day of the year: day 70 of 1997 is 31 + 28 + 11, hence
  // the 1997-03-11 expected below.
  ASSERT_EQ(Exec("vrealm", {"act", Hub(), "6", "--to", "1:100/2", "--player", "Alice",
                           "--kind", "1", "RaidDate=1997070"},
                dir_.path())
                .exit_code,
            0);
  // Inbound: a stray file, a packet of another network, a waiting packet.
  testing::WriteFileBytes(Hub() + "/inbound/readme.txt", "hello\r\n");
  std::string header(kTransitRecordSize, ' ');
  // Both headers are encoded into the same buffer and differ only in the net id, "02" against the
  // network's own "01", so that alone decides which packet is bypassed.
  LocalFileHeader({1, 100, 2}, "02", 1997064, 1200).Encode(&header);
  testing::WriteFileBytes(Hub() + "/inbound/VN003001.01A", header);
  LocalFileHeader({1, 100, 2}, "01", 1997064, 1200).Encode(&header);
  testing::WriteFileBytes(Hub() + "/inbound/VN003001.01B", header);
  // The first four bytes are the zip signature, enough for status to call the file compressed
  // although no valid archive follows.
  testing::WriteFileBytes(Hub() + "/inbound/VN003001.01C", "PK\x03\x04rest");

  RunResult r = Exec("vrealm", {"status", Hub()}, dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The missive is for 1:100/4, yet packet and attach show 1:100/2, the next hop on its route. The
  // 7 beside readme.txt is its size in bytes, "hello" plus CR LF.
  std::vector<std::string> shows = {
      "VN001003.01A  1:100/2 Leaf Two  plain  1",
      "2.msg    100/2  outbound/VN001003.01A  kill/sent",
      "readme.txt    7      not a packet name of this network (vnetin takes vn*.01*)",
      "bypassed: net id \"02\", this network's is \"01\"",
      "VN003001.01B  84     waits for vnetin",
      "compressed (zip): waits for vnetin",
      "VNETOUT (VNet.Log): \u25A0\u25A0\u25A0 VNETOUT v2.21 \u25A0\u25A0\u25A0 LogDate 03-05-1997",
      "Local transit file: 1 group(s) waiting for vnetout",
      "1:100/2 Leaf Two  invasion (held)  1       1997-03-11",
  };
  for (const std::string& s : shows) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;

  RunResult j = Exec("vrealm", {"status", Hub(), "--json"}, dir_.path());
  ASSERT_EQ(j.exit_code, 0);
  auto doc = nlohmann::json::parse(j.out);
  EXPECT_EQ(doc["outbound_packets"][0]["groups"], 1);
  EXPECT_EQ(doc["unsent_attaches"].size(), 1u);
  // The stray file and the foreign packet count too: readme.txt and the three VN003001 files make
  // 4.
  EXPECT_EQ(doc["inbound_files"].size(), 4u);
}

TEST_F(InspectTest, MapRendersEveryNodeInABrowser) {
  ASSERT_EQ(Exec("vrealm", {"act", Hub(), "9", "--to", "1:100/4", "--player", "Alice",
                           "--handle", "Bob", "--line", "hello"},
                dir_.path())
                .exit_code,
            0);
  // Leaves the packet behind the "1 packet waiting" label looked for in the page.
  ASSERT_EQ(Exec("vnetout", {}, Hub()).exit_code, 0);
  RunResult r = Exec("vrealm", {"map", Hub(), "-o", dir_ / "map.html"}, dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The output name's extension picks the format: .html gives a page, .svg a bare drawing, and
  // .png is refused with status 2.
  RunResult svg = Exec("vrealm", {"map", Hub(), "-o", dir_ / "map.svg"}, dir_.path());
  ASSERT_EQ(svg.exit_code, 0) << svg.out;
  EXPECT_EQ(testing::ReadFileBytes(dir_ / "map.svg").rfind("<svg ", 0), 0u);
  EXPECT_EQ(Exec("vrealm", {"map", Hub(), "-o", dir_ / "map.png"}, dir_.path()).exit_code, 2);

  testing::RenderedPage page = testing::RenderInChromium(dir_ / "map.html", dir_.path());
  ASSERT_TRUE(page.rendered) << page.log;
  // Each name is sought between ">" and "<", so it must be the whole text of an element, and "Leaf
  // <3>" must still be escaped in the browser's DOM.
  for (const char* name : {"Hub", "Coordinator", "Leaf Two", "Leaf &lt;3&gt;", "Far Four",
                           "Realm 1:100/5", "1 packet waiting"})
    EXPECT_NE(page.dom.find(std::string(">") + name + "<"), std::string::npos) << name;
  EXPECT_EQ(page.dom.find("<script"), std::string::npos);
  // A page with boxes, arrows and text compresses far worse than an empty one.
  EXPECT_GT(page.screenshot_bytes, 3 * page.blank_bytes) << page.blank_bytes;
}

TEST_F(InspectTest, LogShowsWholeRunsFromADay) {
  // Two days of vnetout runs, then a line with a control byte in it.
  ASSERT_EQ(Exec("vnetout", {}, Hub()).exit_code, 0);
  // Calls RunProgram directly because Exec would impose kNow; this run has to fall two days later.
  ASSERT_EQ(RunProgram("vnetout", {}, Hub(), "", {{"VARDOLIN_NOW", "1997-03-07 09:00:00"}})
                .exit_code,
            0);
  std::string log = testing::ReadFileBytes(Hub() + "/VNet.Log");
  // Appended after the second run, the line has no date of its own and must be shown as part of
  // that run when --since is given.
  testing::WriteFileBytes(Hub() + "/VNet.Log", log + "from \x01peer\r\n");

  // The log is found without its extension and in another case: "VNET" here and "vnet.log" below
  // both mean VNet.Log.
  RunResult all = Exec("vrealm", {"log", Hub(), "VNET"}, dir_.path());
  ASSERT_EQ(all.exit_code, 0) << all.out;
  EXPECT_NE(all.out.find("\u25A0\u25A0\u25A0 VNETOUT v2.21 \u25A0\u25A0\u25A0 LogDate 03-05-1997"),
            std::string::npos) << all.out;
  EXPECT_NE(all.out.find("from ?peer"), std::string::npos);
  // No run took place on 6 March, so the cut falls between the runs: the one of the 5th goes, the
  // one of the 7th stays whole.
  RunResult since = Exec("vrealm", {"log", Hub(), "vnet.log", "--since", "1997-03-06"}, dir_.path());
  ASSERT_EQ(since.exit_code, 0);
  EXPECT_EQ(since.out.find("03-05-1997"), std::string::npos) << since.out;
  EXPECT_NE(since.out.find("LogDate 03-07-1997"), std::string::npos) << since.out;
  EXPECT_NE(since.out.find("from ?peer"), std::string::npos);
  // Without a name every log there is shown under its name.
  RunResult every = Exec("vrealm", {"log", Hub()}, dir_.path());
  EXPECT_EQ(every.out.rfind("== VNet.Log ==", 0), 0u) << every.out;

  // In turn: a day that does not exist, a date in the wrong order, a log the hub does not have,
  // and no realm at all.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"log", Hub(), "--since", "1997-02-30"},
        {"log", Hub(), "--since", "3-7-1997"},
        {"log", Hub(), "vplay.log"},
        {"log"}})
    EXPECT_EQ(Exec("vrealm", bad, dir_.path()).exit_code, 2) << bad.back();
}

TEST_F(InspectTest, NewsPageShowsTheColoursInABrowser) {
  // "^H^W" must give #ffffff, but "^W" after "^L" only #aaaaaa. Byte 0xFE is the code page 437
  // square, expected in the page as U+25A0.
  testing::WriteFileBytes(Hub() + "/data/Vnewst.vdi",
                          "^H^WThe Vardolin Daily\r\n \r\n"
                          "^L^WMar 5 1997^G Marvelous News! A new Vardol, ^WFar <Four>^G,\r\n"
                          "^k^R\xFE^L plain^\r\n");
  // An empty file differs from an absent one: it counts among the 2 display files and shows
  // "empty", while the scoreboard, never created here, shows "not written yet".
  testing::WriteFileBytes(Hub() + "/data/Vnewsy.vdi", "");
  RunResult r = Exec("vrealm", {"news", Hub(), "-o", dir_ / "news.html"}, dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("News page of 2 display files written to "), std::string::npos) << r.out;
  std::string html = testing::ReadFileBytes(dir_ / "news.html");
  // Codes become colours; "^H" brightens; an end "^" is dropped.
  for (const char* piece :
       {"<span style=\"color:#ffffff;background:#000000\">The Vardolin Daily</span>",
        "<span style=\"color:#00aa00;background:#000000\"> Marvelous News! A new Vardol, </span>",
        "<span style=\"color:#aaaaaa;background:#000000\">Far &lt;Four&gt;</span>",
        "<span style=\"color:#aa0000;background:#000000\">\u25A0</span>",
        "<span style=\"color:#aaaaaa;background:#000000\"> plain</span>\n"})
    EXPECT_NE(html.find(piece), std::string::npos) << piece << "\n" << html;
  EXPECT_NE(html.find("Yesterday's news <small>(Vnewsy.vdi)</small></h2>\n"
                      "<p class=\"none\">empty</p>"),
            std::string::npos);
  EXPECT_NE(html.find("Local scoreboard <small>(Vscorel.vdi)</small></h2>\n"
                      "<p class=\"none\">not written yet</p>"),
            std::string::npos);
  // Unlike log or status, news has no text form to fall back on, so leaving out -o is a usage
  // error.
  EXPECT_EQ(Exec("vrealm", {"news", Hub()}, dir_.path()).exit_code, 2);

  testing::RenderedPage page = testing::RenderInChromium(dir_ / "news.html", dir_.path());
  ASSERT_TRUE(page.rendered) << page.log;
  EXPECT_NE(page.dom.find("Marvelous News!"), std::string::npos);
  EXPECT_GT(page.screenshot_bytes, 3 * page.blank_bytes) << page.blank_bytes;
}

}  // namespace
}  // namespace vardolin
