// vrealm map: a picture of the network as one realm's index routes it.
// Every node is a box in its status colour; an arrow leaves each node
// towards the node that carries its mail (this realm for its direct
// neighbours). The file is self-contained: no script, font or style from
// elsewhere.

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "data/coding.h"
#include "platform/cp437.h"
#include "platform/record_file.h"
#include "transit/archive.h"
#include "transit/packet_name.h"
#include "transit/transit_header.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/html_text.h"
#include "vrealm/network_view.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

const char kMapUsage[] =
    "Usage: vrealm map DIR -o FILE.html|FILE.svg\n"
    "Draws the network as the realm DIR's node index routes it: every node as\n"
    "a box coloured by its status, an arrow from each node to the node that\n"
    "carries its mail (this realm for direct neighbours), the coordinator and\n"
    "the uplink marked, and the packets waiting in the outbound directory for\n"
    "each neighbour. The file needs nothing else to be viewed: an .html page\n"
    "with a legend, or a bare .svg picture.\n\n"
    "  -o, --output FILE   the file to write (its extension picks the form)\n";

namespace {

// In SVG units. Layout spaces the rings by the height, and Svg draws the boxes and cuts the arrows
// with both.
constexpr double kBoxWidth = 176, kBoxHeight = 54;

std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The legend in Html repeats these colours, so a change here has to be made there as well.
const char* StatusColour(const NodeView& n) {
  switch (n.status_code) {
    case kNodeActive: return "#cdeccd";
    case kNodeCoordinator: return "#f6e3a1";
    case kNodeManagerStatus: return "#cfe0f7";
    case kNodeInactive: return "#dddddd";
    case kNodeDeleted: return "#f4c2c2";
    default: return "#e6d4f2";
  }
}

// Where one node goes: the centre of its box, and the ring it lies on, 0 being the middle. Layout
// returns these indexed by record number, with slot 0 unused.
struct Placed {
  double x = 0, y = 0;
  int depth = 0;
};

// The node a node's arrow points at: its via record, this realm for the
// directly mailed ones, none for this realm and unresolved codes.
int64_t NextHop(const NetworkView& net, const NodeView& n) {
  // Record numbers start at 1, so 0 can mean "no arrow". The uplink and direct nodes are settled
  // before `via` is looked at. A via outside the index gives 0, but one that names the node itself
  // is returned, so callers compare the result with n.record.
  if (n.self) return 0;
  if (n.uplink || n.routing_code == kRouteDirect) return net.self;
  if (n.via >= 1 && n.via <= static_cast<int64_t>(net.nodes.size())) return n.via;
  return 0;
}

// A radial tree around this realm: the nodes mailed directly on the first
// ring, the ones they carry on the next, and so on; nodes no route reaches
// on an outer ring of their own.
std::vector<Placed> Layout(const NetworkView& net) {
  // The arrays below are indexed by record number, so no record may be greater than the number of
  // nodes.
  const size_t count = net.nodes.size();
  std::vector<std::vector<int64_t>> children(count + 1);
  std::vector<int64_t> roots;
  for (const NodeView& n : net.nodes) {
    int64_t hop = NextHop(net, n);
    // Turns the arrows round: each node is listed under the one that carries it.
    if (hop > 0 && hop != n.record)
      children[static_cast<size_t>(hop)].push_back(n.record);
  }
  std::vector<Placed> placed(count + 1);
  std::vector<bool> seen(count + 1, false);
  std::vector<int64_t> order;  // leaves in drawing order around the circle
  std::vector<double> angle(count + 1, 0);
  // Depth-first from this realm; a loop of via codes is cut where it meets
  // a node already placed.
  std::function<void(int64_t, int)> visit = [&](int64_t r, int depth) {
    // Marked before the children are visited, so that a way back to this node finds it taken and
    // the recursion ends.
    seen[static_cast<size_t>(r)] = true;
    placed[static_cast<size_t>(r)].depth = depth;
    bool any = false;
    for (int64_t c : children[static_cast<size_t>(r)])
      if (!seen[static_cast<size_t>(c)]) {
        any = true;
        visit(c, depth + 1);
      }
    // Only nodes that place no child get a slot on the circle; the others take their angle from
    // their children later. This realm stays in the middle and needs none.
    if (!any && depth > 0) order.push_back(r);
  };
  if (net.self > 0) visit(net.self, 0);
  // Starts at 1 so that the division for the ring distance never has a zero divisor, even when
  // this realm stands alone.
  int max_depth = 1;
  for (size_t r = 1; r <= count; ++r) max_depth = std::max(max_depth, placed[r].depth);
  // Two nodes that name each other as via are not reached from this realm, for example. With
  // direct neighbours only, the deepest ring is 1 and such nodes go on ring 2.
  for (size_t r = 1; r <= count; ++r)
    if (!seen[r]) {
      placed[r].depth = max_depth + 1;
      order.push_back(static_cast<int64_t>(r));
      seen[r] = true;
    }
  // Shares the full circle evenly: four leaves lie at 0, 90, 180 and 270 degrees. Depth-first
  // order keeps the leaves of one branch side by side, so the mean taken below falls among them.
  const double step = order.empty() ? 0 : 2 * std::numbers::pi / static_cast<double>(order.size());
  for (size_t i = 0; i < order.size(); ++i)
    angle[static_cast<size_t>(order[i])] = step * static_cast<double>(i);
  // A carrying node sits at the middle of the nodes it carries.
  std::function<double(int64_t)> mean = [&](int64_t r) -> double {
    const auto& kids = children[static_cast<size_t>(r)];
    double sum = 0;
    int n = 0;
    // Only children one ring further out count, so each call moves outwards and the recursion must
    // end.
    for (int64_t c : kids)
      if (placed[static_cast<size_t>(c)].depth == placed[static_cast<size_t>(r)].depth + 1) {
        sum += mean(c);
        ++n;
      }
    // Leaves at 0 and 90 degrees put their carrier at 45. A node without such children keeps the
    // angle it has.
    if (n > 0) angle[static_cast<size_t>(r)] = sum / n;
    return angle[static_cast<size_t>(r)];
  };
  if (net.self > 0) mean(net.self);
  // Rings far enough apart that the outer one has room for its boxes.
  // The rings are ellipses, wider than high like the boxes.
  double ring = std::max(110.0, (kBoxHeight + 14) * static_cast<double>(order.size()) /
                                    (2 * std::numbers::pi * max_depth));
  // This realm has depth 0 and so lands at the origin. As for the ring distance, 10 leaves on a
  // single ring ask for about 108, so the minimum of 110 holds, while 20 leaves ask for about 216.
  for (size_t r = 1; r <= count; ++r) {
    double radius = ring * placed[r].depth;
    placed[r].x = 2.2 * radius * std::cos(angle[r]);
    placed[r].y = radius * std::sin(angle[r]);
  }
  return placed;
}

// Counts the outbound packets by the record number of the node they go to. A node with nothing
// waiting has no entry, which Svg relies on when it looks one up.
std::map<int64_t, int> PacketsPerNode(FileSystem& fs, const RealmFiles& realm,
                                      const NetworkView& net) {
  std::map<int64_t, int> out;
  std::string dir = realm.Path(realm.config.OutboundPath, "");
  for (const std::string& name : fs.Find(dir, kOutboundPacketMask)) {
    if (DetectArchiveFile(fs, dir + name) != ArchiveType::kNone) {
      // A compressed packet's header is inside it; its name carries the
      // destination's record number after "VN" and this realm's.
      if (name.size() >= 8) {
        // Characters 5 to 7 are the destination: VN001002.01A gives "002", record 2. Text that is
        // not a number gives 0 and is not counted.
        int64_t rec = std::atoll(name.substr(5, 3).c_str());
        if (rec > 0) ++out[rec];
      }
      continue;
    }
    RecordFile f(fs, dir + name, kTransitRecordSize, OpenMode::kReadOnly);
    // An empty packet has no header record to read.
    if (f.Count() == 0) continue;
    f.Read(1);
    NodeAddress to = TransitHeader::Decode(f.buffer()).Destination;
    // The header gives an address, not a record number, so it is looked up in the index. A packet
    // for an address not found there is not counted.
    for (const NodeView& n : net.nodes)
      if (n.address == to) {
        ++out[n.record];
        break;
      }
  }
  return out;
}

// Builds the picture as one string in painting order: background, title, arrows, boxes. Later
// elements cover earlier ones. Names and the title come in as code page 437 and are converted and
// escaped once, where they are written.
std::string Svg(const NetworkView& net, const std::map<int64_t, int>& packets,
                const std::string& title) {
  std::vector<Placed> at = Layout(net);
  // Starting from 0 keeps the origin, where this realm sits, inside the picture.
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  for (size_t r = 1; r < at.size(); ++r) {
    min_x = std::min(min_x, at[r].x);
    max_x = std::max(max_x, at[r].x);
    min_y = std::min(min_y, at[r].y);
    max_y = std::max(max_y, at[r].y);
  }
  const double pad = 40;
  // The positions are box centres, so half a box is added on every side, then the margin, and 30
  // at the top for the title. A single node at the origin gives left -128, top -97, width 256 and
  // height 164.
  double left = min_x - kBoxWidth / 2 - pad, top = min_y - kBoxHeight / 2 - pad - 30;
  double width = max_x - min_x + kBoxWidth + 2 * pad;
  double height = max_y - min_y + kBoxHeight + 2 * pad + 30;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"network\" viewBox=\"" +
                  Fixed(left) + " " + Fixed(top) + " " + Fixed(width) + " " + Fixed(height) +
                  "\" width=\"" + Fixed(width) + "\" height=\"" + Fixed(height) +
                  "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<title>" + HtmlEscape(title) + "</title>\n";
  // With refX at 10 the tip of the arrowhead, not its base, lies on the end of the line and so
  // touches the box.
  s += "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
       "markerWidth=\"8\" markerHeight=\"8\" orient=\"auto-start-reverse\">"
       "<path d=\"M 0 0 L 10 5 L 0 10 z\" fill=\"#555\"/></marker></defs>\n";
  s += "<rect x=\"" + Fixed(left) + "\" y=\"" + Fixed(top) + "\" width=\"" + Fixed(width) +
       "\" height=\"" + Fixed(height) + "\" fill=\"#ffffff\"/>\n";
  s += "<text x=\"" + Fixed(left + 12) + "\" y=\"" + Fixed(top + 22) +
       "\" font-size=\"16\" font-weight=\"bold\">" + HtmlEscape(title) + "</text>\n";
  // Arrows first, so the boxes cover their ends.
  for (const NodeView& n : net.nodes) {
    int64_t hop = NextHop(net, n);
    if (hop <= 0 || hop == n.record) continue;
    const Placed& a = at[static_cast<size_t>(n.record)];
    const Placed& b = at[static_cast<size_t>(hop)];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Two centres on the same spot have no direction, and the division by `len` below would fail.
    if (len < 1) continue;
    // From the edge of one box to the edge of the other.
    auto edge = [&](double ux, double uy) {
      // The distance from the centre to the border along the unit direction is the nearer of the
      // side and the top or bottom. Straight right gives 88; direction (0.6, 0.8) gives 146.7 and
      // 33.75, so 33.75. The large number rules out a border that the line runs parallel to.
      double tx = ux == 0 ? 1e9 : (kBoxWidth / 2) / std::fabs(ux);
      double ty = uy == 0 ? 1e9 : (kBoxHeight / 2) / std::fabs(uy);
      return std::min(tx, ty);
    };
    // All boxes have the same size, so one cut serves both ends.
    double ux = dx / len, uy = dy / len, cut = edge(ux, uy);
    s += "<line class=\"route\" x1=\"" + Fixed(a.x + ux * cut) + "\" y1=\"" +
         Fixed(a.y + uy * cut) + "\" x2=\"" + Fixed(b.x - ux * cut) + "\" y2=\"" +
         Fixed(b.y - uy * cut) + "\" stroke=\"#555\" stroke-width=\"1.5\"" +
         (n.uplink ? " stroke-dasharray=\"6 3\"" : "") + " marker-end=\"url(#arrow)\"/>\n";
  }
  for (const NodeView& n : net.nodes) {
    const Placed& p = at[static_cast<size_t>(n.record)];
    double x = p.x - kBoxWidth / 2, y = p.y - kBoxHeight / 2;
    std::string marks;
    if (n.self) marks += "this realm ";
    if (n.uplink) marks += "uplink ";
    if (n.coordinator) marks += "coordinator ";
    auto waiting = packets.find(n.record);
    s += "<g class=\"node\" data-record=\"" + std::to_string(n.record) + "\">";
    s += "<title>" + HtmlEscape(AddressText(n.address) + " " + n.name + " (" + n.status +
                            "), route: " + n.route) +
         "</title>";
    s += "<rect x=\"" + Fixed(x) + "\" y=\"" + Fixed(y) + "\" width=\"" + Fixed(kBoxWidth) +
         "\" height=\"" + Fixed(kBoxHeight) + "\" rx=\"6\" fill=\"" + StatusColour(n) +
         "\" stroke=\"" + (n.self ? "#000" : "#777") + "\" stroke-width=\"" +
         (n.self || n.uplink || n.coordinator ? "3" : "1") + "\"/>";
    s += "<text class=\"name\" x=\"" + Fixed(p.x) + "\" y=\"" + Fixed(y + 16) +
         "\" text-anchor=\"middle\" font-weight=\"bold\">" + HtmlEscape(n.name) + "</text>";
    s += "<text x=\"" + Fixed(p.x) + "\" y=\"" + Fixed(y + 30) +
         "\" text-anchor=\"middle\">" + HtmlEscape(AddressText(n.address)) + "</text>";
    // Each mark ends in a space, and trimming takes off the last one before the packet count is
    // joined on: "uplink, 2 packets waiting".
    std::string third = Trim(marks);
    if (waiting != packets.end())
      third += (third.empty() ? "" : ", ") + std::to_string(waiting->second) + " packet" +
               (waiting->second == 1 ? "" : "s") + " waiting";
    if (!third.empty())
      s += "<text class=\"marks\" x=\"" + Fixed(p.x) + "\" y=\"" + Fixed(y + 45) +
           "\" text-anchor=\"middle\" font-size=\"11\" fill=\"" +
           (waiting != packets.end() ? "#b00000" : "#333") + "\">" + HtmlEscape(third) + "</text>";
    s += "</g>\n";
  }
  s += "</svg>\n";
  return s;
}

// The picture goes in as it is, because it is markup whose texts Svg has already escaped; the
// title is plain text and is escaped here.
std::string Html(const std::string& svg, const std::string& title) {
  std::string legend;
  const std::pair<const char*, const char*> entries[] = {
      {"#cdeccd", "active"},   {"#f6e3a1", "coordinator"}, {"#cfe0f7", "status 50"},
      {"#dddddd", "inactive"}, {"#f4c2c2", "deleted"},     {"#e6d4f2", "unknown status"}};
  for (const auto& [colour, word] : entries)
    legend += std::string("<span class=\"key\"><span class=\"swatch\" style=\"background:") +
              colour + "\"></span>" + word + "</span>\n";
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" +
         HtmlEscape(title) +
         "</title>\n<style>\nbody{font-family:sans-serif;margin:16px;background:#fff;color:#111}\n"
         ".key{margin-right:14px;white-space:nowrap}\n"
         ".swatch{display:inline-block;width:14px;height:14px;border:1px solid #777;"
         "vertical-align:middle;margin-right:4px}\nsvg{max-width:100%;height:auto}\n</style>\n"
         "</head><body>\n<h1>" +
         HtmlEscape(title) + "</h1>\n<p>" + legend +
         "</p>\n<p>An arrow leaves each node towards the node that carries its mail; the "
         "dashed one is the uplink's. A thick border marks this realm, the uplink and the "
         "coordinator.</p>\n" +
         svg + "</body></html>\n";
}

}  // namespace

void RunMap(const std::vector<std::string>& argv, Platform& platform) {
  const OutputArgs args = ParseOutputArgs(argv, "the picture's file (.html or .svg)");
  const std::string& output = args.output;
  std::string lower = output;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The lower-case copy serves only this test; the file is written under the name as given. The
  // size test refuses a bare ".html" with nothing before the dot.
  bool html = lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".html") == 0;
  bool svg = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".svg") == 0;
  // Refused before the realm is opened, so a wrong extension costs no reading and writes nothing.
  if (!html && !svg) throw UsageError("the picture's file ends in .html or .svg: " + output);
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OpenRealm(fs, args.dir);
  NetworkView net = ViewNetwork(ReadIndex(fs, realm));
  // Left unescaped here, since Svg and Html each escape it; doing it here too would show "&amp;"
  // for "&".
  std::string title = "Network of " + Trim(realm.config.RealmName) + " (" +
                      AddressText(realm.address) + ")";
  std::string picture = Svg(net, PacketsPerNode(fs, realm, net), title);
  // The file is UTF-8 already; it is written byte for byte.
  WriteWholeFile(fs, output, html ? Html(picture, title) : picture);
  platform.console->PrintLine("Network map of " + std::to_string(net.nodes.size()) +
                              " nodes written to " + output);
}

}  // namespace vardolin::vrealm
