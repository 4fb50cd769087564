/*
 * Translates the numeric routing codes of a node index into named routes and answers which
 * neighbour carries a node's mail. ViewNetwork goes over the records twice: the first pass
 * classifies them by routing code, the second puts the routes into words. Neighbour then follows
 * the via links of that finished view. Record numbers count from 1 throughout, so record n sits at
 * position n - 1, and 0 stands for no record.
 */
#include "vrealm/network_view.h"

#include "data/coding.h"

namespace vardolin::vrealm {
namespace {

std::string StatusWord(int16_t status) {
  switch (status) {
    case kNodeActive:
      return "active";
    case kNodeCoordinator:
      return "coordinator";
    case kNodeManagerStatus:
      return "manager (50)";
    case kNodeInactive:
      return "inactive";
    case kNodeDeleted:
      return "deleted";
    default:
      return "unknown (" + std::to_string(status) + ")";
  }
}

}  // namespace

NetworkView ViewNetwork(const std::vector<IndexRecord>& index) {
  NetworkView net;
  for (size_t i = 0; i < index.size(); ++i) {
    const IndexRecord& r = index[i];
    NodeView n;
    n.record = static_cast<int64_t>(i) + 1;
    n.address = r.Address();
    n.name = Trim(r.BbsName);
    n.sysop = Trim(r.SysopName);
    n.status_code = r.NodeStatus;
    n.status = StatusWord(r.NodeStatus);
    n.coordinator = r.NodeStatus == kNodeCoordinator;
    n.mail = r.MailType == kMailHold ? "hold" : "direct";
    n.routing_code = r.RoutingCode;
    if (r.RoutingCode == kRouteThisNode) {
      n.self = true;
      // The first record routed as this node wins, whereas a later default outbound replaces an
      // earlier one: with two of each at records 2 and 5, self is 2 and uplink is 5.
      if (net.self == 0) net.self = n.record;
    } else if (r.RoutingCode == kRouteDefaultOutbound) {
      n.uplink = true;
      net.uplink = n.record;
    } else if (r.RoutingCode >= kRouteViaMin && r.RoutingCode <= kRouteViaMax) {
      n.via = r.RoutingCode;
    }
    net.nodes.push_back(std::move(n));
  }
  // A second pass is needed because a via route shows the carrier's name, and the carrier may
  // stand later in the index than the node it serves.
  for (NodeView& n : net.nodes) {
    if (n.self) {
      n.route = "this realm";
    } else if (n.uplink) {
      n.route = "uplink";
    } else if (n.routing_code == kRouteDirect) {
      n.route = "direct";
    } else if (n.via > 0 && n.via <= static_cast<int64_t>(net.nodes.size())) {
      n.route = "via " + net.nodes[static_cast<size_t>(n.via - 1)].name;
    } else if (n.via > 0) {
      n.route = "via record " + std::to_string(n.via) + " (not on the index)";
    } else {
      n.route = "unresolved (" + std::to_string(n.routing_code) + ")";
    }
  }
  return net;
}

// With N nodes a walk without a loop visits at most N records, so the hop limit is reached only
// when links circle, as when 2 goes via 3 and 3 via 2. Such a walk ends in 0, as does one that
// meets this realm or leaves the index.
int64_t Neighbour(const NetworkView& net, int64_t record) {
  // Follow "via" links to a node that is mailed directly; a loop has none.
  for (size_t hops = 0; hops <= net.nodes.size(); ++hops) {
    if (record < 1 || record > static_cast<int64_t>(net.nodes.size())) return 0;
    const NodeView& n = net.nodes[static_cast<size_t>(record - 1)];
    if (n.self) return 0;
    if (n.uplink || n.routing_code == kRouteDirect) return record;
    if (n.via == 0) return 0;
    record = n.via;
  }
  return 0;
}

}  // namespace vardolin::vrealm
