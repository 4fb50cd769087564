// Invasion forces whose outcome never came back: home into the barracks,
// or camped outside the walls until there is room, each case told to the
// owner by the Invasion Commander; then finished MIT records leave the MIT
// file.
//
// The soldiers, the return state and the letter take effect together,
// with the run: a kill part way leaves the files as before the run
// (played back by the next program) and the next run brings the forces
// home once.

#include <string>
#include <vector>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "data/julian.h"
#include "data/message_base.h"
#include "data/node_index.h"
#include "data/number_text.h"
#include "platform/checked.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

constexpr char kCommander[] = "Invasion Commander";
constexpr int64_t kSoldiersPerBarracks = 100;

// Days without news after which a force sent to `node` comes home.
int64_t Timeout(const IndexRecord& node) {
  if (node.InDaysTotal <= 0) return 10;
  const int64_t days = static_cast<int64_t>(node.InDaysTotal) + 5;
  return days > 25 ? 25 : days;
}

struct Force {
  std::string handle;  // the owner's, trailing blanks removed
  std::string target;
  std::string realm;
  std::string soldiers;  // the force with its sign position
};

std::vector<std::string> Camped(const Force& f) {
  return {f.handle + ",",
          "",
          "Sad news, I'm afraid. The force of " + f.soldiers + " Soldiers",
          "you sent to invade " + f.target + " on " + f.realm,
          "has returned empty handed. They were unable to locate the enemy",
          "you specified. That's OK, but there's not enough room in our",
          "Barracks to accomodate them! They're camped outside the City walls",
          "at the moment until such time as we have room for them to move ",
          "back in!",
          "",
          "Yours to the Death - Invasion Force Commander."};
}

std::vector<std::string> Billeted(const Force& f) {
  return {f.handle + ",",
          "",
          "I'm sorry to inform you that the force of " + f.soldiers + " Soldiers",
          "you sent to invade " + f.target + " on " + f.realm,
          "has returned empty handed. They were unable to locate the enemy",
          "you specified. They've been billeted back in the Barracks awaiting",
          "your next set of orders!",
          "",
          "Your Servant - Invasion Force Commander."};
}

std::vector<std::string> StillCamped(const Force& f) {
  return {f.handle + ",",
          "",
          "Just a reminder that we still have " + f.soldiers + " Soldiers",
          "waiting outside the city after returning from an aborted attack",
          "on " + f.target + " at " + f.realm + ".",
          "They won't be able to rejoin us until we have the Barracks to ",
          "accomodate them!",
          "",
          "Yours Always, Invasion Force Commander."};
}

std::vector<std::string> Rejoined(const Force& f, int32_t total) {
  return {f.handle + ",",
          "",
          "A quick note to let you know that the " + f.soldiers + " Soldiers",
          "who were waiting outside the city have rejoined us now there's",
          "room in our Barracks. With the addition of their numbers, we",
          "now have a total of" + NumberText(total) + " Soldiers in residence",
          "for defence or future Invasion Operations.",
          "",
          "Regards, Invasion Force Commander."};
}

}  // namespace

void ReturnInvasionForces(VmntRun& run) {
  run.CurrentModule = "Sub-CheckMITs";
  Heading(run, "Checking MITs ...");
  FileSystem& fs = run.fs();
  RecordFile users(fs, UserRecord::kFileName, UserRecord::kRecordSize);
  RecordFile mits(fs, MitRecord::kFileName, MitRecord::kRecordSize);
  RecordFile index(fs, run.DataPath + IndexRecord::kFileName, IndexRecord::kRecordSize);
  if (index.Count() == 0) return;
  RecordFile heads(fs, run.DataPath + MessageHeader::kFileName, MessageHeader::kRecordSize);
  RecordFile texts(fs, run.DataPath + MessageText::kFileName, MessageText::kRecordSize);
  const int64_t user_count = users.Count();

  const auto post = [&](int16_t owner, const std::vector<std::string>& lines) {
    MessageBase base(heads, texts);
    NewMessage m;
    m.ToUser = owner;
    m.FromName = kCommander;
    m.Date = run.Today;
    m.Time = ClockValue(run.Now());
    m.Lines = lines;
    base.Post(m);
  };

  const int64_t count = mits.Count();
  for (int64_t i = 1; i <= count; ++i) {
    mits.Read(i);
    MitRecord m = MitRecord::Decode(mits.buffer());
    if (m.ReturnedFlag != kMitUnderWay && m.ReturnedFlag != kMitCamped) continue;
    // A record whose owner is no player of this realm has nobody to come
    // home to.
    if (m.Owner < 1 || m.Owner > user_count) continue;
    const int16_t found = FindNode(index, m.Target());
    const IndexRecord node = IndexRecord::Decode(index.buffer());
    if (m.ReturnedFlag == kMitUnderWay &&
        (found == 0 || DaysBetween(m.DateSent, run.Today) < Timeout(node)))
      continue;

    users.Read(m.Owner);
    UserRecord u = UserRecord::Decode(users.buffer());
    const Force f{TrimRight(u.Handle), TrimRight(m.TargetName),
                  found == 0 ? std::string() : TrimRight(node.BbsName), NumberText(m.Soldiers)};
    const int64_t together = static_cast<int64_t>(u.Soldiers) + m.Soldiers;
    const bool room = kSoldiersPerBarracks * u.Barracks >= together;
    if (room) {
      u.Soldiers = CheckedCast<int32_t>(together);
      u.Encode(&users.buffer());
      users.Write(m.Owner);
    }
    const bool was_camped = m.ReturnedFlag == kMitCamped;
    if (room || !was_camped) {
      m.ReturnedFlag = room ? kMitClosed : kMitCamped;
      m.Encode(&mits.buffer());
      mits.Write(i);
    }
    if (!was_camped) {
      post(m.Owner, room ? Billeted(f) : Camped(f));
    } else {
      post(m.Owner, room ? Rejoined(f, u.Soldiers) : StillCamped(f));
    }
  }
}

void PackMitFile(VmntRun& run) {
  run.CurrentModule = "Sub-PackMITFile";
  Heading(run, "Packing MIT File ...", true);
  FileSystem& fs = run.fs();
  const std::string all = ReadWholeFile(fs, MitRecord::kFileName);
  std::string kept;
  size_t at = 0;
  for (; at + MitRecord::kRecordSize <= all.size(); at += MitRecord::kRecordSize) {
    const std::string_view rec(all.data() + at, MitRecord::kRecordSize);
    if (MitRecord::Decode(rec).ReturnedFlag != kMitClosed) kept.append(rec);
  }
  // Bytes short of a record stay as they were.
  kept.append(all, at);
  if (kept.size() != all.size()) ReplaceFiles(run, {{MitRecord::kFileName, std::move(kept)}});
  CloseAll(run);
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
