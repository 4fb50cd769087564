#ifndef VARDOLIN_VREALM_NETWORK_VIEW_H_
#define VARDOLIN_VREALM_NETWORK_VIEW_H_

// The network as one realm's node index describes it, in words: what the
// "nodes" list and the network map show.

#include <string>
#include <vector>

#include "data/index_record.h"

namespace vardolin::vrealm {

struct NodeView {
  int64_t record = 0;  // index record number
  NodeAddress address;
  std::string name, sysop;  // trimmed, code page 437
  int16_t status_code = 0;
  std::string status;  // "active", "coordinator", ...
  std::string mail;    // "hold" or "direct"
  int16_t routing_code = 0;
  std::string route;   // "this realm", "uplink", "direct", "via NAME"
  int64_t via = 0;     // the record that carries its mail, 0 for none
  bool coordinator = false;
  bool self = false;
  bool uplink = false;
};

struct NetworkView {
  std::vector<NodeView> nodes;
  int64_t self = 0;    // record of this realm, 0 when the index lacks it
  int64_t uplink = 0;  // record of the default outbound node, 0 for none
};

NetworkView ViewNetwork(const std::vector<IndexRecord>& index);

// The record of the neighbour that carries mail for `record` (the node
// itself when it is mailed directly), 0 when there is none.
int64_t Neighbour(const NetworkView& net, int64_t record);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_NETWORK_VIEW_H_
