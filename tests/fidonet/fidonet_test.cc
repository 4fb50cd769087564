// The real FidoNet road: two realms on 127.0.0.1, each with its own binkd,
// the packets handed to the mailer through a BinkleyTerm-style outbound
// written by "vrealm flow", or through crashmail's scan and "vrealm handed".
// Every group VNETOUT writes, also one appended to a packet already handed
// over, must reach the other realm's message base.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace vardolin::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kNow = "1997-03-05 14:35:00";
constexpr int kToolSeconds = 60;

std::string FindTool(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/bin:/sbin:/bin";
  size_t at = 0;
  while (at <= path.size()) {
    size_t colon = path.find(':', at);
    if (colon == std::string::npos) colon = path.size();
    const std::string candidate = path.substr(at, colon - at) + "/" + name;
    if (colon > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return "";
}

// A port of 127.0.0.1 nobody listens on now.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

bool Listening(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A program started in its own process group, output to `log`, no
// standard input; stopped by its process id at the latest on destruction.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::string& cwd,
          const std::string& log) {
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (std::string& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawn(&pid_, cargv[0], &fa, &attr, cargv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
  }
  ~Process() { Stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0 || done_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Finish(status);
    return !done_;
  }
  // The exit status, or -1 when it has not ended within `seconds` (it is
  // then stopped).
  int Wait(int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (running()) {
      if (Clock::now() > deadline) {
        Stop();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }
  // Ends the process and the sessions it forked (its process group); the
  // group is signalled only while its leader is not yet reaped.
  void Stop() {
    if (!running()) return;
    kill(-pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (running() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (running()) {
      kill(-pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      Finish(status);
    }
  }

 private:
  void Finish(int status) {
    done_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = -1;
};

struct Node {
  std::string address;  // "1:100/1"
  std::string game;     // the realm's directory
  std::string bso;      // the mailer's outbound for zone 1
  std::string inbound;  // where binkd puts what it receives
  std::string config;
  int port = 0;
};

class FidonetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binkd_ = FindTool("binkd");
    crashmail_ = FindTool("crashmail");
    ASSERT_FALSE(binkd_.empty()) << "binkd is not installed (scripts/setup installs it)";
    ASSERT_FALSE(crashmail_.empty()) << "crashmail is not installed (scripts/setup installs it)";
    fs::create_directories(root_ / "east");
    fs::create_directories(root_ / "hub");
    WriteFileBytes(root_ / "nodes.txt",
                   "1:100/100,name=Hub Realm\n1:100/1,name=East Realm,connect=1:100/1\n");
    Kit({"new", "hub/game", "--address", "1:100/100", "--uplink", "1:100/1",
         "--nodes", "nodes.txt"});
    Kit({"new", "east/game", "--address", "1:100/1", "--uplink", "1:100/100",
         "--nodes", "nodes.txt"});
    Kit({"user", "add", "hub/game", "--name", "Bob Jones", "--handle", "Sir Bob"});
    Kit({"user", "add", "east/game", "--name", "Alice Smith", "--handle", "Lady Alys",
         "--gender", "F"});
    east_ = MakeNode("east", "1:100/1", root_ / "east/inbound");
    // binkd of the hub delivers straight into the realm's inbound directory.
    hub_ = MakeNode("hub", "1:100/100", root_ / "hub/game/inbound");
    WriteBinkdConfig(east_, hub_);
    WriteBinkdConfig(hub_, east_);
  }

  Node MakeNode(const std::string& name, const std::string& address,
                const std::string& inbound) {
    Node n;
    n.address = address;
    n.game = root_ / (name + "/game");
    n.bso = root_ / (name + "/bso");
    n.inbound = inbound;
    n.config = root_ / (name + "/binkd.cfg");
    n.port = FreePort();
    fs::create_directories(n.bso);
    fs::create_directories(n.inbound);
    fs::create_directories(root_ / (name + "/partial"));
    return n;
  }

  // binkd's configuration is the one of contrib/ for this node: its sample
  // addresses and paths replaced, listening on 127.0.0.1 only.
  void WriteBinkdConfig(const Node& n, const Node& peer) {
    const std::string dir = fs::path(n.config).parent_path().string();
    WriteFileBytes(n.config,
                   FromContrib("binkd/binkd.cfg",
                               {{"/var/spool/ftn/outb", n.bso},
                                {"address 1:100/1@fidonet", "address " + n.address + "@fidonet"},
                                {"listen *:24554", "listen 127.0.0.1:" + std::to_string(n.port)},
                                {"timeout 5m", "timeout 20s\nconnect-timeout 10s"},
                                {"/var/log/binkd", dir},
                                {"/bbs/game/inbound", n.inbound},
                                {"/var/spool/ftn/partial", dir + "/partial"},
                                {"node 1:100/100@fidonet uplink.example.org:24554",
                                 "node " + peer.address + "@fidonet 127.0.0.1:" +
                                     std::to_string(peer.port)}}) +
                       "bindaddr 127.0.0.1\n");
  }

  void WriteCrashmailConfig() {
    const std::string cm = root_ / "east/crashmail";
    for (const char* d : {"in", "tmp", "create", "spool", "bad"})
      fs::create_directories(cm + "/" + d);
    crashmail_config_ = cm + "/crashmail.prefs";
    WriteFileBytes(crashmail_config_,
                   FromContrib("crashmail/crashmail.prefs",
                               {{"/var/log/crashmail", cm},
                                {"/var/lib/crashmail", cm},
                                {"/var/spool/ftn/crashmail", cm},
                                {"/var/spool/ftn/outb", east_.bso},
                                {"/bbs/game", east_.game}}));
  }

  // A file of contrib/ with each sample value replaced; a sample value that
  // is no longer in the file fails the test, so the two cannot drift apart.
  std::string FromContrib(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text = ReadFileBytes(std::string(VARDOLIN_SOURCE_DIR) + "/contrib/" + name);
    EXPECT_FALSE(text.empty()) << name;
    for (const auto& [sample, value] : values) {
      EXPECT_NE(text.find(sample), std::string::npos) << name << ": " << sample;
      for (size_t at = text.find(sample); at != std::string::npos;
           at = text.find(sample, at + value.size()))
        text.replace(at, sample.size(), value);
    }
    return text;
  }

  RunResult Kit(const std::vector<std::string>& args) {
    RunResult r = RunProgram("vrealm", args, root_.path(), "", {{"VARDOLIN_NOW", kNow}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r;
  }
  void Missive(const std::string& line) {
    Kit({"act", "east/game", "9", "--to", "1:100/100", "--player", "Alice Smith",
         "--handle", "Lady Alys", "--gender", "F", "--line", line,
         "Recipient=Sir Bob", "Sender=Lady Alys"});
  }
  void Run(const std::string& program, const std::string& game) {
    RunResult r = RunProgram(program, {}, game, "", {{"VARDOLIN_NOW", kNow}});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  }
  // A tool run to its end within its time.
  int Tool(const std::vector<std::string>& argv, const std::string& cwd) {
    Process p(argv, cwd, root_ / "tools.log");
    EXPECT_TRUE(p.started()) << argv[0];
    return p.Wait(kToolSeconds);
  }
  std::string Logs() {
    std::string all;
    for (const char* f : {"tools.log", "east/binkd.log", "hub/binkd.log",
                          "hub/server.log", "east/crashmail/crashmail.log"})
      all += std::string("--- ") + f + "\n" + ReadFileBytes(root_ / f);
    return all;
  }

  // The east's binkd polls the hub's, which listens only for this session.
  void Session() {
    std::unique_ptr<Process> server;
    for (int attempt = 0; attempt < 3 && server == nullptr; ++attempt) {
      if (attempt > 0) {  // the port was taken meanwhile: another one
        hub_.port = FreePort();
        WriteBinkdConfig(hub_, east_);
        WriteBinkdConfig(east_, hub_);
      }
      auto p = std::make_unique<Process>(
          std::vector<std::string>{binkd_, "-s", "-q", hub_.config},
          root_ / "hub", root_ / "hub/server.log");
      ASSERT_TRUE(p->started());
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (p->running() && !Listening(hub_.port) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (p->running() && Listening(hub_.port)) server = std::move(p);
    }
    ASSERT_NE(server, nullptr) << "the hub's binkd did not listen\n" << Logs();
    EXPECT_EQ(Tool({binkd_, "-p", "-q", "-P", hub_.address, east_.config}, root_ / "east"), 0)
        << Logs();
    server->Stop();
  }

  std::string HubMessages() {
    return Kit({"dump", "hub/game/data/vmsgtext.dat"}).out;
  }
  std::vector<std::string> Packets() { return ListDir(east_.game + "/outbound"); }
  std::vector<std::string> Messages() { return ListDir(east_.game + "/netmail"); }

  TempDir root_;
  std::string binkd_, crashmail_, crashmail_config_;
  Node east_, hub_;
};

// Hand-off through a BinkleyTerm-style outbound: the packet stays in the
// realm's outbound directory until binkd has sent it, so a group appended
// after the hand-off travels with it.
TEST_F(FidonetTest, FlowEntriesCarryEveryGroupThroughBinkd) {
  Missive("First from the east");
  Run("vnetout", east_.game);
  ASSERT_EQ(Packets(), std::vector<std::string>{"VN002001.01A"});
  ASSERT_EQ(Messages(), std::vector<std::string>{"2.msg"});
  RunResult flow = Kit({"flow", "east/game", "--outbound", east_.bso});
  EXPECT_NE(flow.out.find("Wrote 1 flow entry(ies)."), std::string::npos) << flow.out;
  EXPECT_TRUE(Messages().empty());
  const std::string entry = "^" + east_.game + "/outbound/VN002001.01A\n";
  EXPECT_EQ(ReadFileBytes(east_.bso + "/00640064.flo"), entry);

  // A later run appends to the packet handed over; no new message.
  Missive("Second from the east");
  Run("vnetout", east_.game);
  EXPECT_EQ(Packets(), std::vector<std::string>{"VN002001.01A"});
  EXPECT_TRUE(Messages().empty());
  flow = Kit({"flow", "east/game", "--outbound", east_.bso});
  EXPECT_NE(flow.out.find("Wrote 0 flow entry(ies)."), std::string::npos) << flow.out;
  EXPECT_EQ(ReadFileBytes(east_.bso + "/00640064.flo"), entry);

  Session();
  EXPECT_TRUE(Packets().empty()) << Logs();
  EXPECT_EQ(ListDir(hub_.inbound), std::vector<std::string>{"VN002001.01A"}) << Logs();
  Run("vnetin", hub_.game);
  std::string base = HubMessages();
  EXPECT_NE(base.find("First from the east"), std::string::npos) << base;
  EXPECT_NE(base.find("Second from the east"), std::string::npos) << base;

  // The next day starts a new packet with a new message.
  Missive("Third from the east");
  Run("vnetout", east_.game);
  EXPECT_EQ(Packets(), std::vector<std::string>{"VN002001.01B"});
  Kit({"flow", "east/game", "--outbound", east_.bso});
  Session();
  Run("vnetin", hub_.game);
  base = HubMessages();
  EXPECT_NE(base.find("Third from the east"), std::string::npos) << base;
  EXPECT_TRUE(ListDir(hub_.inbound).empty());
}

// Hand-off through crashmail: it copies each attached packet at its scan;
// "vrealm handed" then removes the originals it has copied, and only those.
TEST_F(FidonetTest, CrashmailCopiesAndHandedRemovesOnlyCopiedPackets) {
  WriteCrashmailConfig();
  const std::vector<std::string> scan = {crashmail_, "SETTINGS", crashmail_config_, "SCAN"};
  const std::vector<std::string> handed = {BinPath("vrealm"), "handed", east_.game,
                                           "--outbound", east_.bso};
  Missive("First from the east");
  Run("vnetout", east_.game);
  Missive("Second from the east");
  Run("vnetout", east_.game);  // appended: the message is not scanned yet
  ASSERT_EQ(Packets(), std::vector<std::string>{"VN002001.01A"});
  ASSERT_EQ(Messages(), std::vector<std::string>{"2.msg"});
  ASSERT_EQ(Tool(handed, root_.path()), 0);
  EXPECT_EQ(Packets(), std::vector<std::string>{"VN002001.01A"}) << Logs();

  // Run from the game directory, the tosser finds the relative path.
  ASSERT_EQ(Tool(scan, east_.game), 0) << Logs();
  EXPECT_TRUE(Messages().empty()) << Logs();
  ASSERT_EQ(Tool(handed, root_.path()), 0);
  EXPECT_TRUE(Packets().empty()) << Logs();

  // The next run makes a new packet and message, handed over alike.
  Missive("Third from the east");
  Run("vnetout", east_.game);
  EXPECT_EQ(Packets(), std::vector<std::string>{"VN002001.01B"});
  ASSERT_EQ(Tool(scan, east_.game), 0) << Logs();
  ASSERT_EQ(Tool(handed, root_.path()), 0);
  EXPECT_TRUE(Packets().empty()) << Logs();

  Session();
  Run("vnetin", hub_.game);
  const std::string base = HubMessages();
  for (const char* line : {"First from the east", "Second from the east", "Third from the east"})
    EXPECT_NE(base.find(line), std::string::npos) << line << "\n" << base << Logs();
  // The netmail crashmail wrote beside the packets waits for the hub's tosser.
  for (const std::string& f : ListDir(hub_.inbound))
    EXPECT_EQ(f.substr(f.size() - 4), ".pkt") << f;
}

}  // namespace
}  // namespace vardolin::testing
