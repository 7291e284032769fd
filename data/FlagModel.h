#pragma once
// Flag models of the room-escape layer: persistent sets of on/off flags
// (items taken or used, doors opened, puzzles solved), saved after every
// change as one comma-separated string of flag numbers under
// "FlagModelData". The room model and the mini-game model share that key.

#include <vector>

#include "engine/core/Object.h"

namespace game {

class FlagModel final : public engine::Component {
    ENGINE_COMPONENT(FlagModel)
public:
    enum class Key : int {
        Test = 1,
        ItemMax,
        isExtension,
        GetItemThumbtack,
        UseItemApplePlate,
        AppleBoxDoorOpen,
        GetItemCheese,
        UseItemDriver,
        GetItemPerfume,
        UseItemLeaf2,
        UseItemWitchDoll,
        WitchDollShow,
        UseItemFishingRod,
        GetItemKey,
        WitchQuestClear,
        Last60Seconds,
        Last300Seconds,
        UseItemThumbtack,
        SmollDoorOpen,
        GetItemWitchDoll,
        MouseMove,
        UseItemCheese,
        MouseMoveNeedle,
        GetItemNeedle,
        OnClickApple,
        UseItemLeaf,
        BookMoveEnd,
        UseItemHammer,
        GetItemHeartBall,
        WallDoorQuestClear,
        GetItemLeaf,
        FirstVisitRoom6,
        GetItemFishingRod,
        UseItemKey,
        PaletteQuestClear,
        GetItemApplePlate,
        WoodBoxQuestClear,
        ShowPicture,
        UseItemCarpet,
        UseItemPerfume,
        GetItemAppleBall,
        GetItemDriver,
        ClockQuestClear,
        RabbitBoxQuestClear,
        OnClickCushion,
        RabbitBoxOpen,
        GetItemHammer,
        UseItemHeartBall,
        UseItemAppleBall,
        MirrorClear,
        ChangeCarpet,
        GetItemCarpet,
        BossMove,
        GetItemLeaf2,
        MouseMoveStart,
        SynthesisItemFishingRod,
        ChangeMirror,
        TutorialFinish,
        GameClear,
    };

    static inline bool isInitialized = false;
    // The set flags in the order they were set or loaded. Stored numbers are
    // loaded as they are, even those outside the enumeration.
    static inline std::vector<Key> flagList;

    static void SetFlag(Key key, bool flag);
    static bool GetFlag(Key key);
    // Empties the set and stores the empty string.
    static void AllDelete();

    static void ResetStatics();

private:
    static void Initialize();
    static void Save();
};

class FlagModelMiniGame final : public engine::Component {
    ENGINE_COMPONENT(FlagModelMiniGame)
public:
    enum class Key2 : int {
        Test = 1,
        GetApple1,
        GetApple2,
        GetApple3,
        GetApple4,
        GetApple5,
        GetApple6,
        GetApple7,
        GetApple8,
        GetApple9,
        GetApple10,
    };

    static inline bool isInitialized = false;
    static inline std::vector<Key2> flagList2;

    static void SetFlag(Key2 key, bool flag);
    static bool GetFlag(Key2 key);
    static void AllDelete();

    static void ResetStatics();

private:
    static void Initialize();
    static void Save();
};

}  // namespace game
