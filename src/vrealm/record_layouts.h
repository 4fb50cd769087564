#ifndef VARDOLIN_VREALM_RECORD_LAYOUTS_H_
#define VARDOLIN_VREALM_RECORD_LAYOUTS_H_

// The field layouts of the record files, as data, so that the realm kit can
// show any record field by field and set fields by name. The record structs
// of src/data remain what the programs use; a test keeps both in step.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "transit/payload_layouts.h"

namespace vardolin::vrealm {

struct RecordLayout {
  const char* name;  // what the records are, e.g. "user"
  size_t record_size;
  std::span<const PayloadField> fields;
};

const RecordLayout& ConfigLayout();
const RecordLayout& UserLayout();
const RecordLayout& IndexLayout();
const RecordLayout& AliasLayout();
const RecordLayout& MsgHeadLayout();
const RecordLayout& MsgTextLayout();
const RecordLayout& AgentLayout();
const RecordLayout& ReconLayout();
const RecordLayout& MitLayout();
// Transit file header and group header records share one layout.
const RecordLayout& TransitHeaderLayout();
// VGAME.DAT: the layout of record n depends on its section.
const RecordLayout& GameLayoutForRecord(int64_t n);

// Applies command-line settings "FIELD=VALUE" (field names ignoring case,
// values in UTF-8) to `rec`. `option` names the option in errors ("--set"),
// `what` the kind of record ("user"). Throws UsageError for a setting that
// is not FIELD=VALUE, names no field, or does not fit its field.
void ApplyFieldSettings(std::span<const PayloadField> fields, std::string* rec,
                        const std::vector<std::string>& settings,
                        const std::string& option, const std::string& what);

// The kind of file a name stands for.
enum class FileKind {
  kUnknown,
  kConfig,
  kUser,
  kIndex,
  kAlias,
  kMsgHead,
  kMsgText,
  kGame,
  kAgent,
  kMit,
  kTransit,  // Vtransit.dat and VN*.* packets
  kNetmail,  // *.msg
  kRecon,    // vrec*.dat: a realm's players by score
  kDisplay,  // *.vdi: news and scoreboards with their colour codes
};

// From the file name alone (letter case ignored).
FileKind KindOfFile(const std::string& name);
// The layout of a plain record file kind; nullptr for game, transit,
// netmail and display files, which need more than one layout or none.
const RecordLayout* LayoutOf(FileKind kind);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_RECORD_LAYOUTS_H_
