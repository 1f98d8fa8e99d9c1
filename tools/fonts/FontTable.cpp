// MuPDF's built-in font lookups, answered from our font pack in place of the font data MuPDF's
// library carries. Linked as an object file before MuPDF's library, these definitions keep the
// library's own table (and the 40 MB of faces it pulls in) out of the program: each program
// carries only the faces its pack holds, and a lookup of a face the pack lacks answers nothing.
//
// The choices are MuPDF's own (the same family names, and the same Noto face for each script),
// but without Source Han Serif: it is a font collection, which MuPDF's PDF writer cannot embed.
// A PDF's CJK font that is not embedded is drawn with Droid Sans Fallback instead; the layout's
// choice for Han, kana, bopomofo and hangul, and the faces of last resort, are in the
// converter's CjkFont.cpp.

#include "FontPack.h"

#include <mupdf/fitz.h>
#include <mupdf/ucdn.h>

#include <cstring>
#include <strings.h>

namespace {

// Style bits that combine, so Bold | Italic is 3. Callers build the same value from their flags,
// and both tables store it.
enum { Regular = 0, Bold = 1, Italic = 2 };

// Faces found by family name: the base-14 families with their usual other names, and the text
// face of e-books.
struct FamilyFace {
    // Compared case-insensitively, so "ARIAL" finds the "Arial" rows.
    const char* family;
    int style;
    // A name in the font pack, passed unchanged to fontpack::Font.
    const char* file;
};

// FamilyFile answers the first row whose family and style both match. Aliases share files, so
// "Arial", "Helvetica" and "Nimbus Sans" all inflate the same packed face once. "Noto Serif" and
// "Droid Sans Fallback" have only a Regular row, so a bold or italic lookup of either answers
// nothing.
const FamilyFace Families[] = {
    {"Courier", Regular, "NimbusMonoPS-Regular.cff"},
    {"Courier", Italic, "NimbusMonoPS-Italic.cff"},
    {"Courier", Bold, "NimbusMonoPS-Bold.cff"},
    {"Courier", Bold | Italic, "NimbusMonoPS-BoldItalic.cff"},
    {"Nimbus Mono", Regular, "NimbusMonoPS-Regular.cff"},
    {"Nimbus Mono", Italic, "NimbusMonoPS-Italic.cff"},
    {"Nimbus Mono", Bold, "NimbusMonoPS-Bold.cff"},
    {"Nimbus Mono", Bold | Italic, "NimbusMonoPS-BoldItalic.cff"},
    {"Helvetica", Regular, "NimbusSans-Regular.cff"},
    {"Helvetica", Italic, "NimbusSans-Italic.cff"},
    {"Helvetica", Bold, "NimbusSans-Bold.cff"},
    {"Helvetica", Bold | Italic, "NimbusSans-BoldItalic.cff"},
    {"Arial", Regular, "NimbusSans-Regular.cff"},
    {"Arial", Italic, "NimbusSans-Italic.cff"},
    {"Arial", Bold, "NimbusSans-Bold.cff"},
    {"Arial", Bold | Italic, "NimbusSans-BoldItalic.cff"},
    {"Nimbus Sans", Regular, "NimbusSans-Regular.cff"},
    {"Nimbus Sans", Italic, "NimbusSans-Italic.cff"},
    {"Nimbus Sans", Bold, "NimbusSans-Bold.cff"},
    {"Nimbus Sans", Bold | Italic, "NimbusSans-BoldItalic.cff"},
    {"Times", Regular, "NimbusRoman-Regular.cff"},
    {"Times", Italic, "NimbusRoman-Italic.cff"},
    {"Times", Bold, "NimbusRoman-Bold.cff"},
    {"Times", Bold | Italic, "NimbusRoman-BoldItalic.cff"},
    {"Times Roman", Italic, "NimbusRoman-Italic.cff"},
    {"Times Roman", Bold, "NimbusRoman-Bold.cff"},
    {"Times Roman", Bold | Italic, "NimbusRoman-BoldItalic.cff"},
    {"Times New Roman", Regular, "NimbusRoman-Regular.cff"},
    {"Times New Roman", Italic, "NimbusRoman-Italic.cff"},
    {"Times New Roman", Bold, "NimbusRoman-Bold.cff"},
    {"Times New Roman", Bold | Italic, "NimbusRoman-BoldItalic.cff"},
    {"Nimbus Roman", Regular, "NimbusRoman-Regular.cff"},
    {"Nimbus Roman", Italic, "NimbusRoman-Italic.cff"},
    {"Nimbus Roman", Bold, "NimbusRoman-Bold.cff"},
    {"Nimbus Roman", Bold | Italic, "NimbusRoman-BoldItalic.cff"},
    {"Symbol", Regular, "StandardSymbolsPS.cff"},
    {"Standard Symbols PS", Regular, "StandardSymbolsPS.cff"},
    {"ZapfDingbats", Regular, "Dingbats.cff"},
    {"Dingbats", Regular, "Dingbats.cff"},
    {"Charis SIL", Regular, "CharisSIL.cff"},
    {"Charis SIL", Italic, "CharisSIL-Italic.cff"},
    {"Charis SIL", Bold, "CharisSIL-Bold.cff"},
    {"Charis SIL", Bold | Italic, "CharisSIL-BoldItalic.cff"},
    {"Noto Serif", Regular, "NotoSerif-Regular.otf"},
    {"Droid Sans Fallback", Regular, "DroidSansFallback.ttf"},
};

// The PDF base-14 names, exactly as a PDF writes them.
struct Base14Face {
    // Matched with strcmp, case and all, so "helvetica-bold" finds nothing.
    const char* name;
    // Together with style, this is looked up again in Families, so a base-14 name resolves to the
    // same file as its family lookup. For example, "Times-BoldItalic" becomes Times with style 3,
    // which gives NimbusRoman-BoldItalic.cff.
    const char* family;
    int style;
};

const Base14Face Base14[] = {
    {"Courier", "Courier", Regular},
    {"Courier-Oblique", "Courier", Italic},
    {"Courier-Bold", "Courier", Bold},
    {"Courier-BoldOblique", "Courier", Bold | Italic},
    {"Helvetica", "Helvetica", Regular},
    {"Helvetica-Oblique", "Helvetica", Italic},
    {"Helvetica-Bold", "Helvetica", Bold},
    {"Helvetica-BoldOblique", "Helvetica", Bold | Italic},
    {"Times-Roman", "Times", Regular},
    {"Times-Italic", "Times", Italic},
    {"Times-Bold", "Times", Bold},
    {"Times-BoldItalic", "Times", Bold | Italic},
    {"Symbol", "Symbol", Regular},
    {"ZapfDingbats", "ZapfDingbats", Regular},
};

// The face of each script, and of a script in one language (Noto, as MuPDF chooses).
struct ScriptFace {
    int script;
    // An FZ_LANG_ code. FZ_LANG_UNSET marks the row used for any language that has no row of its
    // own.
    int language;
    const char* file;
};

// Every CJK lookup below answers this one face, whatever ordering or language is asked for.
const char* const CjkFile = "DroidSansFallback.ttf";

// ScriptFile matches script and language exactly, so row order does not decide between rows.
// Arabic has separate rows for both Urdu codes and one for any other language. Common, Inherited
// and Unknown characters fall to Noto Serif. Both Meroitic scripts share one file. Han, kana,
// bopomofo and hangul have no row here, so a Noto lookup for them answers nothing.
const ScriptFace Scripts[] = {
    {UCDN_SCRIPT_BRAILLE, FZ_LANG_UNSET, "NotoSansSymbols-Regular.otf"},
    {UCDN_SCRIPT_LATIN, FZ_LANG_UNSET, "NotoSerif-Regular.otf"},
    {UCDN_SCRIPT_GREEK, FZ_LANG_UNSET, "NotoSerif-Regular.otf"},
    {UCDN_SCRIPT_CYRILLIC, FZ_LANG_UNSET, "NotoSerif-Regular.otf"},
    {UCDN_SCRIPT_COMMON, FZ_LANG_UNSET, "NotoSerif-Regular.otf"},
    {UCDN_SCRIPT_INHERITED, FZ_LANG_UNSET, "NotoSerif-Regular.otf"},
    {UCDN_SCRIPT_UNKNOWN, FZ_LANG_UNSET, "NotoSerif-Regular.otf"},
    {UCDN_SCRIPT_ARABIC, FZ_LANG_ur, "NotoNastaliqUrdu-Regular.otf"},
    {UCDN_SCRIPT_ARABIC, FZ_LANG_urd, "NotoNastaliqUrdu-Regular.otf"},
    {UCDN_SCRIPT_ARABIC, FZ_LANG_UNSET, "NotoNaskhArabic-Regular.otf"},
    {UCDN_SCRIPT_ADLAM, FZ_LANG_UNSET, "NotoSansAdlam-Regular.otf"},
    {UCDN_SCRIPT_AHOM, FZ_LANG_UNSET, "NotoSerifAhom-Regular.otf"},
    {UCDN_SCRIPT_ANATOLIAN_HIEROGLYPHS, FZ_LANG_UNSET, "NotoSansAnatolianHieroglyphs-Regular.otf"},
    {UCDN_SCRIPT_ARMENIAN, FZ_LANG_UNSET, "NotoSerifArmenian-Regular.otf"},
    {UCDN_SCRIPT_AVESTAN, FZ_LANG_UNSET, "NotoSansAvestan-Regular.otf"},
    {UCDN_SCRIPT_BALINESE, FZ_LANG_UNSET, "NotoSerifBalinese-Regular.otf"},
    {UCDN_SCRIPT_BAMUM, FZ_LANG_UNSET, "NotoSansBamum-Regular.otf"},
    {UCDN_SCRIPT_BASSA_VAH, FZ_LANG_UNSET, "NotoSansBassaVah-Regular.otf"},
    {UCDN_SCRIPT_BATAK, FZ_LANG_UNSET, "NotoSansBatak-Regular.otf"},
    {UCDN_SCRIPT_BENGALI, FZ_LANG_UNSET, "NotoSerifBengali-Regular.otf"},
    {UCDN_SCRIPT_BHAIKSUKI, FZ_LANG_UNSET, "NotoSansBhaiksuki-Regular.otf"},
    {UCDN_SCRIPT_BRAHMI, FZ_LANG_UNSET, "NotoSansBrahmi-Regular.otf"},
    {UCDN_SCRIPT_BUGINESE, FZ_LANG_UNSET, "NotoSansBuginese-Regular.otf"},
    {UCDN_SCRIPT_BUHID, FZ_LANG_UNSET, "NotoSansBuhid-Regular.otf"},
    {UCDN_SCRIPT_CANADIAN_ABORIGINAL, FZ_LANG_UNSET, "NotoSansCanadianAboriginal-Regular.otf"},
    {UCDN_SCRIPT_CARIAN, FZ_LANG_UNSET, "NotoSansCarian-Regular.otf"},
    {UCDN_SCRIPT_CAUCASIAN_ALBANIAN, FZ_LANG_UNSET, "NotoSansCaucasianAlbanian-Regular.otf"},
    {UCDN_SCRIPT_CHAKMA, FZ_LANG_UNSET, "NotoSansChakma-Regular.otf"},
    {UCDN_SCRIPT_CHAM, FZ_LANG_UNSET, "NotoSansCham-Regular.otf"},
    {UCDN_SCRIPT_CHEROKEE, FZ_LANG_UNSET, "NotoSansCherokee-Regular.otf"},
    {UCDN_SCRIPT_COPTIC, FZ_LANG_UNSET, "NotoSansCoptic-Regular.otf"},
    {UCDN_SCRIPT_CUNEIFORM, FZ_LANG_UNSET, "NotoSansCuneiform-Regular.otf"},
    {UCDN_SCRIPT_CYPRIOT, FZ_LANG_UNSET, "NotoSansCypriot-Regular.otf"},
    {UCDN_SCRIPT_DESERET, FZ_LANG_UNSET, "NotoSansDeseret-Regular.otf"},
    {UCDN_SCRIPT_DEVANAGARI, FZ_LANG_UNSET, "NotoSerifDevanagari-Regular.otf"},
    {UCDN_SCRIPT_DOGRA, FZ_LANG_UNSET, "NotoSerifDogra-Regular.otf"},
    {UCDN_SCRIPT_DUPLOYAN, FZ_LANG_UNSET, "NotoSansDuployan-Regular.otf"},
    {UCDN_SCRIPT_EGYPTIAN_HIEROGLYPHS, FZ_LANG_UNSET, "NotoSansEgyptianHieroglyphs-Regular.otf"},
    {UCDN_SCRIPT_ELBASAN, FZ_LANG_UNSET, "NotoSansElbasan-Regular.otf"},
    {UCDN_SCRIPT_ELYMAIC, FZ_LANG_UNSET, "NotoSansElymaic-Regular.otf"},
    {UCDN_SCRIPT_ETHIOPIC, FZ_LANG_UNSET, "NotoSerifEthiopic-Regular.otf"},
    {UCDN_SCRIPT_GEORGIAN, FZ_LANG_UNSET, "NotoSerifGeorgian-Regular.otf"},
    {UCDN_SCRIPT_GLAGOLITIC, FZ_LANG_UNSET, "NotoSansGlagolitic-Regular.otf"},
    {UCDN_SCRIPT_GOTHIC, FZ_LANG_UNSET, "NotoSansGothic-Regular.otf"},
    {UCDN_SCRIPT_GRANTHA, FZ_LANG_UNSET, "NotoSerifGrantha-Regular.otf"},
    {UCDN_SCRIPT_GUJARATI, FZ_LANG_UNSET, "NotoSerifGujarati-Regular.otf"},
    {UCDN_SCRIPT_GUNJALA_GONDI, FZ_LANG_UNSET, "NotoSansGunjalaGondi-Regular.otf"},
    {UCDN_SCRIPT_GURMUKHI, FZ_LANG_UNSET, "NotoSerifGurmukhi-Regular.otf"},
    {UCDN_SCRIPT_HANIFI_ROHINGYA, FZ_LANG_UNSET, "NotoSansHanifiRohingya-Regular.otf"},
    {UCDN_SCRIPT_HANUNOO, FZ_LANG_UNSET, "NotoSansHanunoo-Regular.otf"},
    {UCDN_SCRIPT_HATRAN, FZ_LANG_UNSET, "NotoSansHatran-Regular.otf"},
    {UCDN_SCRIPT_HEBREW, FZ_LANG_UNSET, "NotoSerifHebrew-Regular.otf"},
    {UCDN_SCRIPT_IMPERIAL_ARAMAIC, FZ_LANG_UNSET, "NotoSansImperialAramaic-Regular.otf"},
    {UCDN_SCRIPT_INSCRIPTIONAL_PAHLAVI, FZ_LANG_UNSET, "NotoSansInscriptionalPahlavi-Regular.otf"},
    {UCDN_SCRIPT_INSCRIPTIONAL_PARTHIAN, FZ_LANG_UNSET, "NotoSansInscriptionalParthian-Regular.otf"},
    {UCDN_SCRIPT_JAVANESE, FZ_LANG_UNSET, "NotoSansJavanese-Regular.otf"},
    {UCDN_SCRIPT_KAITHI, FZ_LANG_UNSET, "NotoSansKaithi-Regular.otf"},
    {UCDN_SCRIPT_KANNADA, FZ_LANG_UNSET, "NotoSerifKannada-Regular.otf"},
    {UCDN_SCRIPT_KAYAH_LI, FZ_LANG_UNSET, "NotoSansKayahLi-Regular.otf"},
    {UCDN_SCRIPT_KHAROSHTHI, FZ_LANG_UNSET, "NotoSansKharoshthi-Regular.otf"},
    {UCDN_SCRIPT_KHMER, FZ_LANG_UNSET, "NotoSerifKhmer-Regular.otf"},
    {UCDN_SCRIPT_KHOJKI, FZ_LANG_UNSET, "NotoSerifKhojki-Regular.otf"},
    {UCDN_SCRIPT_KHUDAWADI, FZ_LANG_UNSET, "NotoSansKhudawadi-Regular.otf"},
    {UCDN_SCRIPT_LAO, FZ_LANG_UNSET, "NotoSerifLao-Regular.otf"},
    {UCDN_SCRIPT_LEPCHA, FZ_LANG_UNSET, "NotoSansLepcha-Regular.otf"},
    {UCDN_SCRIPT_LIMBU, FZ_LANG_UNSET, "NotoSansLimbu-Regular.otf"},
    {UCDN_SCRIPT_LINEAR_A, FZ_LANG_UNSET, "NotoSansLinearA-Regular.otf"},
    {UCDN_SCRIPT_LINEAR_B, FZ_LANG_UNSET, "NotoSansLinearB-Regular.otf"},
    {UCDN_SCRIPT_LISU, FZ_LANG_UNSET, "NotoSansLisu-Regular.otf"},
    {UCDN_SCRIPT_LYCIAN, FZ_LANG_UNSET, "NotoSansLycian-Regular.otf"},
    {UCDN_SCRIPT_LYDIAN, FZ_LANG_UNSET, "NotoSansLydian-Regular.otf"},
    {UCDN_SCRIPT_MAHAJANI, FZ_LANG_UNSET, "NotoSansMahajani-Regular.otf"},
    {UCDN_SCRIPT_MALAYALAM, FZ_LANG_UNSET, "NotoSerifMalayalam-Regular.otf"},
    {UCDN_SCRIPT_MANDAIC, FZ_LANG_UNSET, "NotoSansMandaic-Regular.otf"},
    {UCDN_SCRIPT_MANICHAEAN, FZ_LANG_UNSET, "NotoSansManichaean-Regular.otf"},
    {UCDN_SCRIPT_MARCHEN, FZ_LANG_UNSET, "NotoSansMarchen-Regular.otf"},
    {UCDN_SCRIPT_MASARAM_GONDI, FZ_LANG_UNSET, "NotoSansMasaramGondi-Regular.otf"},
    {UCDN_SCRIPT_MEDEFAIDRIN, FZ_LANG_UNSET, "NotoSansMedefaidrin-Regular.otf"},
    {UCDN_SCRIPT_MEETEI_MAYEK, FZ_LANG_UNSET, "NotoSansMeeteiMayek-Regular.otf"},
    {UCDN_SCRIPT_MENDE_KIKAKUI, FZ_LANG_UNSET, "NotoSansMendeKikakui-Regular.otf"},
    {UCDN_SCRIPT_MEROITIC_CURSIVE, FZ_LANG_UNSET, "NotoSansMeroitic-Regular.otf"},
    {UCDN_SCRIPT_MEROITIC_HIEROGLYPHS, FZ_LANG_UNSET, "NotoSansMeroitic-Regular.otf"},
    {UCDN_SCRIPT_MIAO, FZ_LANG_UNSET, "NotoSansMiao-Regular.otf"},
    {UCDN_SCRIPT_MODI, FZ_LANG_UNSET, "NotoSansModi-Regular.otf"},
    {UCDN_SCRIPT_MONGOLIAN, FZ_LANG_UNSET, "NotoSansMongolian-Regular.otf"},
    {UCDN_SCRIPT_MRO, FZ_LANG_UNSET, "NotoSansMro-Regular.otf"},
    {UCDN_SCRIPT_MULTANI, FZ_LANG_UNSET, "NotoSansMultani-Regular.otf"},
    {UCDN_SCRIPT_MYANMAR, FZ_LANG_UNSET, "NotoSerifMyanmar-Regular.otf"},
    {UCDN_SCRIPT_NABATAEAN, FZ_LANG_UNSET, "NotoSansNabataean-Regular.otf"},
    {UCDN_SCRIPT_NEWA, FZ_LANG_UNSET, "NotoSansNewa-Regular.otf"},
    {UCDN_SCRIPT_NEW_TAI_LUE, FZ_LANG_UNSET, "NotoSansNewTaiLue-Regular.otf"},
    {UCDN_SCRIPT_NKO, FZ_LANG_UNSET, "NotoSansNKo-Regular.otf"},
    {UCDN_SCRIPT_NUSHU, FZ_LANG_UNSET, "NotoSansNushu-Regular.otf"},
    {UCDN_SCRIPT_NYIAKENG_PUACHUE_HMONG, FZ_LANG_UNSET, "NotoSerifNyiakengPuachueHmong-Regular.otf"},
    {UCDN_SCRIPT_OGHAM, FZ_LANG_UNSET, "NotoSansOgham-Regular.otf"},
    {UCDN_SCRIPT_OLD_HUNGARIAN, FZ_LANG_UNSET, "NotoSansOldHungarian-Regular.otf"},
    {UCDN_SCRIPT_OLD_ITALIC, FZ_LANG_UNSET, "NotoSansOldItalic-Regular.otf"},
    {UCDN_SCRIPT_OLD_NORTH_ARABIAN, FZ_LANG_UNSET, "NotoSansOldNorthArabian-Regular.otf"},
    {UCDN_SCRIPT_OLD_PERMIC, FZ_LANG_UNSET, "NotoSansOldPermic-Regular.otf"},
    {UCDN_SCRIPT_OLD_PERSIAN, FZ_LANG_UNSET, "NotoSansOldPersian-Regular.otf"},
    {UCDN_SCRIPT_OLD_SOGDIAN, FZ_LANG_UNSET, "NotoSansOldSogdian-Regular.otf"},
    {UCDN_SCRIPT_OLD_SOUTH_ARABIAN, FZ_LANG_UNSET, "NotoSansOldSouthArabian-Regular.otf"},
    {UCDN_SCRIPT_OLD_TURKIC, FZ_LANG_UNSET, "NotoSansOldTurkic-Regular.otf"},
    {UCDN_SCRIPT_OL_CHIKI, FZ_LANG_UNSET, "NotoSansOlChiki-Regular.otf"},
    {UCDN_SCRIPT_ORIYA, FZ_LANG_UNSET, "NotoSansOriya-Regular.otf"},
    {UCDN_SCRIPT_OSAGE, FZ_LANG_UNSET, "NotoSansOsage-Regular.otf"},
    {UCDN_SCRIPT_OSMANYA, FZ_LANG_UNSET, "NotoSansOsmanya-Regular.otf"},
    {UCDN_SCRIPT_PAHAWH_HMONG, FZ_LANG_UNSET, "NotoSansPahawhHmong-Regular.otf"},
    {UCDN_SCRIPT_PALMYRENE, FZ_LANG_UNSET, "NotoSansPalmyrene-Regular.otf"},
    {UCDN_SCRIPT_PAU_CIN_HAU, FZ_LANG_UNSET, "NotoSansPauCinHau-Regular.otf"},
    {UCDN_SCRIPT_PHAGS_PA, FZ_LANG_UNSET, "NotoSansPhagsPa-Regular.otf"},
    {UCDN_SCRIPT_PHOENICIAN, FZ_LANG_UNSET, "NotoSansPhoenician-Regular.otf"},
    {UCDN_SCRIPT_PSALTER_PAHLAVI, FZ_LANG_UNSET, "NotoSansPsalterPahlavi-Regular.otf"},
    {UCDN_SCRIPT_REJANG, FZ_LANG_UNSET, "NotoSansRejang-Regular.otf"},
    {UCDN_SCRIPT_RUNIC, FZ_LANG_UNSET, "NotoSansRunic-Regular.otf"},
    {UCDN_SCRIPT_SAMARITAN, FZ_LANG_UNSET, "NotoSansSamaritan-Regular.otf"},
    {UCDN_SCRIPT_SAURASHTRA, FZ_LANG_UNSET, "NotoSansSaurashtra-Regular.otf"},
    {UCDN_SCRIPT_SHARADA, FZ_LANG_UNSET, "NotoSansSharada-Regular.otf"},
    {UCDN_SCRIPT_SHAVIAN, FZ_LANG_UNSET, "NotoSansShavian-Regular.otf"},
    {UCDN_SCRIPT_SIDDHAM, FZ_LANG_UNSET, "NotoSansSiddham-Regular.otf"},
    {UCDN_SCRIPT_SINHALA, FZ_LANG_UNSET, "NotoSerifSinhala-Regular.otf"},
    {UCDN_SCRIPT_SOGDIAN, FZ_LANG_UNSET, "NotoSansSogdian-Regular.otf"},
    {UCDN_SCRIPT_SORA_SOMPENG, FZ_LANG_UNSET, "NotoSansSoraSompeng-Regular.otf"},
    {UCDN_SCRIPT_SOYOMBO, FZ_LANG_UNSET, "NotoSansSoyombo-Regular.otf"},
    {UCDN_SCRIPT_SUNDANESE, FZ_LANG_UNSET, "NotoSansSundanese-Regular.otf"},
    {UCDN_SCRIPT_SYLOTI_NAGRI, FZ_LANG_UNSET, "NotoSansSylotiNagri-Regular.otf"},
    {UCDN_SCRIPT_SYRIAC, FZ_LANG_UNSET, "NotoSansSyriac-Regular.otf"},
    {UCDN_SCRIPT_TAGALOG, FZ_LANG_UNSET, "NotoSansTagalog-Regular.otf"},
    {UCDN_SCRIPT_TAGBANWA, FZ_LANG_UNSET, "NotoSansTagbanwa-Regular.otf"},
    {UCDN_SCRIPT_TAI_LE, FZ_LANG_UNSET, "NotoSansTaiLe-Regular.otf"},
    {UCDN_SCRIPT_TAI_THAM, FZ_LANG_UNSET, "NotoSansTaiTham-Regular.otf"},
    {UCDN_SCRIPT_TAI_VIET, FZ_LANG_UNSET, "NotoSansTaiViet-Regular.otf"},
    {UCDN_SCRIPT_TAKRI, FZ_LANG_UNSET, "NotoSansTakri-Regular.otf"},
    {UCDN_SCRIPT_TAMIL, FZ_LANG_UNSET, "NotoSerifTamil-Regular.otf"},
    {UCDN_SCRIPT_TELUGU, FZ_LANG_UNSET, "NotoSerifTelugu-Regular.otf"},
    {UCDN_SCRIPT_THAANA, FZ_LANG_UNSET, "NotoSansThaana-Regular.otf"},
    {UCDN_SCRIPT_THAI, FZ_LANG_UNSET, "NotoSerifThai-Regular.otf"},
    {UCDN_SCRIPT_TIBETAN, FZ_LANG_UNSET, "NotoSerifTibetan-Regular.otf"},
    {UCDN_SCRIPT_TIFINAGH, FZ_LANG_UNSET, "NotoSansTifinagh-Regular.otf"},
    {UCDN_SCRIPT_TIRHUTA, FZ_LANG_UNSET, "NotoSansTirhuta-Regular.otf"},
    {UCDN_SCRIPT_UGARITIC, FZ_LANG_UNSET, "NotoSansUgaritic-Regular.otf"},
    {UCDN_SCRIPT_VAI, FZ_LANG_UNSET, "NotoSansVai-Regular.otf"},
    {UCDN_SCRIPT_WANCHO, FZ_LANG_UNSET, "NotoSansWancho-Regular.otf"},
    {UCDN_SCRIPT_WARANG_CITI, FZ_LANG_UNSET, "NotoSansWarangCiti-Regular.otf"},
    {UCDN_SCRIPT_YEZIDI, FZ_LANG_UNSET, "NotoSerifYezidi-Regular.otf"},
    {UCDN_SCRIPT_YI, FZ_LANG_UNSET, "NotoSansYi-Regular.otf"},
    {UCDN_SCRIPT_ZANABAZAR_SQUARE, FZ_LANG_UNSET, "NotoSansZanabazarSquare-Regular.otf"},
};

// A null file, meaning no table row matched, gives the same answer as a face the pack lacks:
// nullptr with size 0. The comma expression sets size first and then yields nullptr.
const unsigned char* FromPack(const char* file, int* size)
{
    return file ? fontpack::Font(file, size) : (*size = 0, nullptr);
}

// A linear scan that needs an exact style. A missing bold row does not fall back to Regular.
const char* FamilyFile(const char* family, int style)
{
    for (const FamilyFace& f : Families)
        if (f.style == style && strcasecmp(f.family, family) == 0)
            return f.file;
    return nullptr;
}

// Exact match on both values; the language fallback is the caller's.
const char* ScriptFile(int script, int language)
{
    for (const ScriptFace& s : Scripts)
        if (s.script == script && s.language == language)
            return s.file;
    return nullptr;
}

} // namespace

// Any nonzero bold or italic flag sets its bit. For example, "times" with bold=1 and italic=0
// gives style 1 and NimbusRoman-Bold.cff. A family with no row answers nullptr and size 0.
const unsigned char* fz_lookup_builtin_font(fz_context*, const char* name, int bold, int italic, int* size)
{
    return FromPack(FamilyFile(name, (bold ? Bold : 0) | (italic ? Italic : 0)), size);
}

// The name must equal a base-14 name exactly. Any other name sets size to 0 without consulting
// Families.
const unsigned char* fz_lookup_base14_font(fz_context*, const char* name, int* size)
{
    // Each match goes through FamilyFile rather than naming a file directly, so Families stays the
    // single table of files for these faces.
    for (const Base14Face& b : Base14)
        if (std::strcmp(b.name, name) == 0)
            return FromPack(FamilyFile(b.family, b.style), size);
    *size = 0;
    return nullptr;
}

// The ordering argument is unused. The face index is always 0, because the face answered is one
// font file, not a collection.
const unsigned char* fz_lookup_cjk_font(fz_context*, int, int* size, int* index)
{
    *index = 0;
    return FromPack(CjkFile, size);
}

// The language is unused: every language gets the same face, at subfont 0.
const unsigned char* fz_lookup_cjk_font_by_language(fz_context*, const char*, int* size, int* subfont)
{
    *subfont = 0;
    return FromPack(CjkFile, size);
}

// Matching is exact and case-sensitive, so "zh-hant" or "ja-JP" answers -1, meaning no ordering.
// For example, "zh-HK" answers FZ_ADOBE_CNS.
int fz_lookup_cjk_ordering_by_language(const char* name)
{
    const struct {
        const char* language;
        int ordering;
    } orderings[] = {{"zh-Hant", FZ_ADOBE_CNS}, {"zh-TW", FZ_ADOBE_CNS},    {"zh-HK", FZ_ADOBE_CNS},
                     {"zh-Hans", FZ_ADOBE_GB},  {"zh-CN", FZ_ADOBE_GB},     {"ja", FZ_ADOBE_JAPAN},
                     {"ko", FZ_ADOBE_KOREA}};
    for (const auto& o : orderings)
        if (std::strcmp(o.language, name) == 0)
            return o.ordering;
    return -1;
}

// Tries script and language together, then script alone. For example, Arabic with FZ_LANG_ur finds
// the Nastaliq face. Arabic with a language that has no row retries with FZ_LANG_UNSET and gets
// NotoNaskhArabic. A script with no row answers nullptr and size 0.
const unsigned char* fz_lookup_noto_font(fz_context*, int script, int language, int* size, int* subfont)
{
    // Callers may pass no subfont pointer, so it is written only when given.
    if (subfont)
        *subfont = 0;
    const char* file = ScriptFile(script, language);
    // Skipped when the language is already unset, since that retry would repeat the same failed
    // lookup.
    if (!file && language != FZ_LANG_UNSET)
        file = ScriptFile(script, FZ_LANG_UNSET);
    return FromPack(file, size);
}

// A fixed file name. When the pack does not hold it, Font answers nullptr and size 0.
const unsigned char* fz_lookup_noto_math_font(fz_context*, int* size)
{
    return FromPack("NotoSansMath-Regular.otf", size);
}

const unsigned char* fz_lookup_noto_music_font(fz_context*, int* size)
{
    return FromPack("NotoMusic-Regular.otf", size);
}

// The same file as the Braille row of Scripts, so both share one inflated copy.
const unsigned char* fz_lookup_noto_symbol1_font(fz_context*, int* size)
{
    return FromPack("NotoSansSymbols-Regular.otf", size);
}

const unsigned char* fz_lookup_noto_symbol2_font(fz_context*, int* size)
{
    return FromPack("NotoSansSymbols2-Regular.otf", size);
}

const unsigned char* fz_lookup_noto_emoji_font(fz_context*, int* size)
{
    // Like the other fixed lookups, this depends on the pack holding the file; otherwise the
    // answer is nullptr with size 0.
    return FromPack("NotoEmoji-Regular.ttf", size);
}
