#pragma once

namespace game {

// The item shop's preview models, in item order, each about one unit tall standing on y = 0,
// with the picture of the same item in kItemSprites. They join the shared mesh library at start.
inline constexpr const char* kItemMeshes[] = {"ItemStar", "ItemHeart", "ItemGift",  "ItemCoin", "ItemGear",
                                              "ItemBall", "ItemHouse", "ItemCheck", "ItemArrow"};
inline constexpr const char* kItemSprites[] = {"star",   "heart", "gift",  "coin", "gear",
                                               "circle", "home",  "check", "arrow"};

}  // namespace game
