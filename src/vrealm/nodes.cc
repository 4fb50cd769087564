// vrealm nodes: the node index as a node list, with where each node's mail
// goes.

#include "data/coding.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/json_output.h"
#include "vrealm/network_view.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

const char kNodesUsage[] =
    "Usage: vrealm nodes DIR [--json]\n"
    "Lists the node index of the realm DIR: address, BBS name, sysop,\n"
    "status, mail type and route. The route says where mail for a node goes:\n"
    "\"this realm\", \"uplink\" (this realm's default outbound, mailed\n"
    "directly), \"direct\" (a downlink mailed directly), or \"via NAME\" (the\n"
    "neighbour that carries it).\n\n"
    "  --json   the same as one JSON document\n";

// Both forms of output are drawn from the same NetworkView, so the table and the JSON document
// agree on routes and order.
void RunNodes(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.flags = {"json"};
  Args args(argv, spec);
  if (args.positional().size() != 1) throw UsageError("name one realm DIR");
  RealmFiles realm = OpenRealm(*platform.fs, args.positional()[0]);
  NetworkView net = ViewNetwork(ReadIndex(*platform.fs, realm));
  Console& out = *platform.console;
  if (args.Flag("json")) {
    Json nodes = Json::array();
    for (const NodeView& n : net.nodes) {
      Json j;
      j["record"] = n.record;
      j["address"] = AddressText(n.address);
      j["name"] = JsonText(n.name);
      j["sysop"] = JsonText(n.sysop);
      // Codes are given as numbers beside their wording, here and for the route, so that a reader
      // of the JSON need not take the text apart.
      j["status"] = n.status_code;
      j["status_text"] = n.status;
      j["mail"] = n.mail;
      j["routing_code"] = n.routing_code;
      // The route passes through JsonText like the names, because "via NAME" contains text from
      // the index.
      j["route"] = JsonText(n.route);
      // Left out when there is no carrier, instead of being given as 0. It can name a record
      // beyond the index: code 9 among 5 nodes still gives 9, with a route that says so.
      if (n.via > 0) j["via_record"] = n.via;
      j["coordinator"] = n.coordinator;
      nodes.push_back(std::move(j));
    }
    PrintJson(out, Json{{"realm", JsonText(realm.dir)}, {"nodes", std::move(nodes)}});
    // Ends the command here, so that no table follows the JSON document.
    return;
  }
  // The cells of a row must keep the order of the headings given to PrintTable below.
  std::vector<std::vector<std::string>> rows;
  for (const NodeView& n : net.nodes)
    rows.push_back({std::to_string(n.record), AddressText(n.address), n.name, n.sysop,
                    n.status, n.mail, n.route});
  PrintTable(out, {"#", "Address", "Name", "Sysop", "Status", "Mail", "Route"}, rows);
}

}  // namespace vardolin::vrealm
