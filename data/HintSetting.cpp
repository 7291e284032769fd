/*
 * Serves hint texts by id from two constant maps, one per language group. GetHintData compares the
 * device language, picks a map, looks the id up and either copies the three texts out or throws
 * MissingHintError. The maps are function-local statics that are not changed after they are built,
 * so a reference returned by either accessor stays valid while the program runs.
 */
#include "data/HintSetting.h"

#include "boot/Initializer.h"

namespace game {

// The message is built for the base class before the id is stored: id 12 in the Japanese table
// reads "HintSetting: no hint 12 in the Japanese table".
MissingHintError::MissingHintError(int hintID, const std::string& table)
    : std::out_of_range("HintSetting: no hint " + std::to_string(hintID) + " in the " + table + " table"),
      hintID_(hintID) {}

const std::map<int, HintSettingBase>& HintSetting::hintSetting() {
    // The number that opens each row is the id callers pass. Ids must be unique, since a map keeps
    // only one row per key and would drop a repeated one without a word.
    static const std::map<int, HintSettingBase> table = {
        {1,
         {"ネコがいる部屋の棚の上の魔女人形が一体足りないようです",
          "本棚の一番下の本を右に移動すると小さな扉が現れます。ドアノブの代わりになるようなものはありませんか？",
          "小人の絵画の右上にクローバーの押ピンが刺さってます。これをドアに使用して扉を開き、魔女人形を入手しましょう"}},
        {2,
         {"ネコがいる部屋の棚に魔女人形を全部並べましょう",
          "人形を並べたら棚のネコの様子が変わりませんでしたか？",
          "小さな扉で手に入れた「魔女人形」を棚の空いている場所に置きましょう。人形がそろうと棚の引き出しが開き、「りんごのプレート」が手に入ります"}},
        {3,
         {"階段がある部屋の壁の小窓の謎を解きましょう",
          "パネルと同じ絵柄のものをどこかで見ませんでしたか？",
          "3枚のカードが、壁の額縁、階段の上、床にあります。そのカードの絵柄を高さの順に並べましょう。答えは上から蝙蝠→帽子→猫"}},
        {4,
         {"りんごの箱を開けましょう",
          "箱のくぼみに合う形のものを使ってみましょう",
          "「りんごのプレート」を箱のくぼみにはめると文字盤が出てきます。階段の手すりに彫られた文字を左から読みましょう。答えはりんご"}},
        {5,
         {"キノコの部屋の木箱の鍵を開けましょう",
          "キノコのかさの色は、どこかに並んでいませんでしたか？",
          "キノコの大きさの順に、かさの色を大きいものから押しましょう。木箱の中には「ドライバー」が入っています。答えは赤・青・黄・緑"}},
        {6,
         {"ネズミの穴からネズミを追い出しましょう",
          "ネズミの好きな食べ物で誘い出してみましょう",
          "りんごの箱の中の「チーズ」を穴の前に置くと、ネズミが顔を出します。ネズミが動いた跡に落ちている「針」を拾いましょう"}},
        {7,
         {"ソファがある部屋のうさぎの箱を開けましょう",
          "クッションの下に何か隠れていませんでしたか？",
          "クッションをどけると色のついた足跡があります。足跡の向きに合わせて、うさぎの耳、目、鼻、手の順に色を選びましょう。答えは耳が白、目が赤、鼻が桃、手が茶"}},
        {8,
         {"柱時計の謎を解いて扉を開けましょう",
          "時計の針が止まっている理由を考えてみましょう",
          "「ドライバー」で時計の裏ぶたを外し、「かじられた葉っぱ」の欠けた形を文字盤に重ねると、針が指す時刻がわかります。答えは03:00もしくは15:00"}},
        {9,
         {"鏡の部屋で水晶玉の置き場所を探しましょう",
          "鏡に映った部屋は、実際の部屋と左右が逆になっています",
          "「ハートの水晶玉」と「りんごの水晶玉」を、鏡に映っている台座と同じ位置に置きましょう。左右が逆になることに気をつけると、鏡の中の扉が開きます"}},
        {10,
         {"池の底に沈んでいる鍵を取りましょう",
          "釣竿だけでは鍵に届かないようです",
          "「釣竿」に「針」を組み合わせて、針のついた釣竿を作りましょう。それを池に使うと底の「鍵」を釣り上げられます"}},
        {11,
         {"最後の扉の鍵を開けて部屋から脱出しましょう",
          "これまでの部屋で見つけたネコの絵は何匹でしたか？",
          "「鍵」で扉の外側の錠を開けると、文字の錠が残ります。各部屋の絵の中のネコが抱えている文字を、部屋の順に読みましょう。答えはにゃんこ"}},
    };
    return table;
}

const std::map<int, HintSettingBase>& HintSetting::hintSetting_Overseas() {
    static const std::map<int, HintSettingBase> table;
    return table;
}

HintSettingBase HintSetting::GetHintData(int hintID) {
    // Read anew on each call, so a language change takes effect at the next lookup. The comparison
    // is case-sensitive: "japanese" selects the overseas table.
    const bool japanese = Initializer::language == "Japanese";
    const std::map<int, HintSettingBase>& table = japanese ? hintSetting() : hintSetting_Overseas();
    const auto it = table.find(hintID);
    if (it == table.end()) throw MissingHintError(hintID, japanese ? "Japanese" : "overseas");
    HintSettingBase data;
    data.hintFirst = it->second.hintFirst;
    data.hintSecond = it->second.hintSecond;
    data.answer = it->second.answer;
    return data;
}

}  // namespace game
