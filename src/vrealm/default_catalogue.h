#ifndef VARDOLIN_VREALM_DEFAULT_CATALOGUE_H_
#define VARDOLIN_VREALM_DEFAULT_CATALOGUE_H_

// The realm kit's own game catalogue (VGAME.DAT): 32 armour pieces over the
// seven body positions, 60 weapons, 200 monsters in 10 levels, the 46 level
// titles, the two short name lists and a few covert operations.

#include <string>

namespace vardolin::vrealm {

// Number of covert operations in the default catalogue.
inline constexpr int kDefaultCovertOps = 5;

// The whole file, record after record.
std::string BuildDefaultGameData();

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_DEFAULT_CATALOGUE_H_
