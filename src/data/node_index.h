#ifndef VARDOLIN_DATA_NODE_INDEX_H_
#define VARDOLIN_DATA_NODE_INDEX_H_

// Look-ups in the node index and the link evaluation that derives every
// node's routing from the connect addresses.

#include <cstdint>
#include <vector>

#include "data/index_record.h"
#include "platform/console.h"
#include "platform/record_file.h"

namespace vardolin {

// Number of the first index record, in record order, with address `a`; 0
// when there is none. Afterwards the record buffer holds what a scan from
// record 1 leaves: the match, or else the last record. The records are read
// once per version of the file, not at every look-up. A match beyond record
// 32767 is a fatal overflow: record numbers are stored as int16.
int16_t FindNode(RecordFile& index, const NodeAddress& a);

// Alias records 1..AliasRecord::kRecordCount, as reading each into the
// buffer and decoding it gives them (zero bytes past the end of the file).
// Decoded once per version of the file; the buffer ends holding the last
// record, as reading them one by one leaves it.
const std::vector<AliasRecord>& AliasTable(RecordFile& alias);

// FindNode for the origin of the group header being processed; when the
// origin is not on the index, appends the warning block to `log`
// (VNet.Log).
int16_t FindOrigNode(RecordFile& index, TextFile& log,
                     const NodeAddress& origin);

// Recomputes RoutingCode of every record 1..Count() from the connect
// addresses and prints "    Evaluating Network Links ..." on `console`.
// `own_record` is the record of this realm (the one that carried 32500 when
// the caller scanned the index); it must lie within 1..Count(). Sets
// `*default_outbound_rec` to the last record whose address is this realm's
// uplink and leaves it unchanged when there is none; unresolved nodes are
// routed through it. Every record is rewritten; bytes no field covers keep
// their value, and the buffer ends holding the last record.
void EvaluateLinks(RecordFile& index, Console& console, int64_t own_record,
                   int16_t* default_outbound_rec);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_NODE_INDEX_H_
