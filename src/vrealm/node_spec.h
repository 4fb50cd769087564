#ifndef VARDOLIN_VREALM_NODE_SPEC_H_
#define VARDOLIN_VREALM_NODE_SPEC_H_

// A node as the kit's command lines and node lists describe it:
//   ADDRESS[,connect=Z:N/N][,name=TEXT][,sysop=TEXT][,status=N]
//          [,archiver=Z|A|R][,mail=hold|direct][,flag=Y|N]

#include <string>
#include <vector>

#include "data/index_record.h"
#include "platform/file_system.h"

namespace vardolin::vrealm {

struct NodeSpec {
  NodeAddress address;
  bool has_connect = false;
  NodeAddress connect;
  std::string name;  // code page 437
  std::string sysop = "Sysop";
  int16_t status = kNodeActive;
  bool has_status = false;
  char archiver = ' ';
  int16_t mail_type = 0;
  char flag = 'N';
};

// Text in UTF-8. Throws UsageError for a malformed spec or a setting that
// does not fit its index field.
NodeSpec ParseNodeSpec(const std::string& text);

// Applies the comma-separated settings of a spec (without its address) to
// an index record; what a setting does not name keeps its value.
void ApplyNodeSettings(const std::string& settings, IndexRecord* record);

// The index record a spec describes, for a network of `net_id`.
IndexRecord IndexRecordOf(const NodeSpec& spec, const std::string& net_id);

// A node list file: one spec a line, "#" starts a comment.
std::vector<NodeSpec> ReadNodeList(FileSystem& fs, const std::string& path);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_NODE_SPEC_H_
