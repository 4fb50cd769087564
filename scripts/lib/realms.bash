# Realms for the scripts that run the programs on many groups (bench,
# killtest), made with the realm kit. Sourced; the caller sets
#   bin      the directory of the programs and of vrealm
#   work     a directory of its own, where the node list and the template
#            realm are kept
#   players  the players of the realm
# and may set
#   zipped_neighbours  the neighbours 1:101/1..this that want their packets
#            compressed (ZIP; default none)
#
# The realm: the players and 500 nodes; this realm 1:100/1, its uplink the
# coordinator 1:100/100, 49 more neighbours 1:101/1..49 mailed directly
# and 449 nodes 1:102/1..449 behind them.

kit() { "$bin/vrealm" "$@" >/dev/null; }

# One node list for every realm.
realm_nodes() {
  [[ ! -e $work/nodes.txt ]] || return 0
  {
    echo "1:100/100,name=Coordinator"
    echo "1:100/1,name=Bench Realm,connect=1:100/100"
    for i in $(seq 1 49); do
      echo "1:101/$i,connect=1:100/1$( ((i > ${zipped_neighbours:-0})) || echo ",archiver=Z")"
    done
    for i in $(seq 1 449); do echo "1:102/$i,connect=1:101/$(((i - 1) % 49 + 1))"; done
  } >"$work/nodes.txt"
}

# 497 realms: all but this one, the sender of the inbound packets and
# 1:101/2.
destinations=(--to 1:100/100)
for i in $(seq 3 49); do destinations+=(--to "1:101/$i"); done
for i in $(seq 1 449); do destinations+=(--to "1:102/$i"); done

# The realm with its players, in $1: made once, then copied.
new_realm() {
  local template="$work/template" i
  realm_nodes
  if [[ ! -d $template ]]; then
    kit new "$template" --address 1:100/1 --name "Bench Realm" --nodes "$work/nodes.txt"
    for i in $(seq 1 "$players"); do
      kit user add "$template" --name "Player $i" --handle "Hero $i" --gold 1000 --soldiers 500
    done
  fi
  cp -r "$template" "$1"
}

# A packet from 1:101/1 in $1's inbound directory: $3 groups, missives to
# the players of $1 shared out evenly; with $2 = mixed only 7 in 10 of them,
# the rest passing through to the 497 realms. The packet is named $4
# (default vn101001.01a); with $5 = zipped it is a ZIP archive holding it.
inbound_packet() {
  local realm=$1 mix=$2 groups=$3 name=${4:-vn101001.01a} form=${5:-plain} local_groups i share
  local sender="$work/sender"
  realm_nodes
  rm -rf "$sender"
  kit new "$sender" --address 1:101/1 --name "Sender" --nodes "$work/nodes.txt"
  if [[ $mix == mixed ]]; then local_groups=$((groups * 7 / 10)); else local_groups=$groups; fi
  for i in $(seq 1 "$players"); do
    share=$((local_groups / players + (i <= local_groups % players ? 1 : 0)))
    ((share > 0)) || continue
    kit act "$sender" 9 --to 1:100/1 --player "Far Player" --handle "Far" --count "$share" \
      --line "A word for you, hero." --line "Far" Recipient="Hero $i" Sender="Far"
  done
  if ((groups > local_groups)); then
    kit act "$sender" 9 "${destinations[@]}" --player "Far Player" --handle "Far" \
      --count $((groups - local_groups)) --line "Passing through." Recipient="Someone" Sender="Far"
  fi
  if [[ $form == zipped ]]; then
    mv "$sender/data/Vtransit.dat" "$sender/$name"
    (cd "$sender" && zip -q -j "$sender/packet.zip" "$name")
    mv "$sender/packet.zip" "$realm/inbound/$name"
  else
    mv "$sender/data/Vtransit.dat" "$realm/inbound/$name"
  fi
  rm -rf "$sender"
}

# A local transit file of $2 groups in realm $1, from its first player to
# the 497 realms behind its 50 neighbours.
outbound_transit() {
  kit act "$1" 9 "${destinations[@]}" --player "Player 1" --handle "Hero 1" \
    --count "$2" --line "Greetings, far realm." Recipient="Far Hero" Sender="Hero 1"
}
