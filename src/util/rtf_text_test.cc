/*
 * Checks RtfToPlainText against whole documents as word processors write them, and against small
 * bodies that each pin down one rule: encodings, Unicode escapes and their fallbacks, control
 * symbols, breaks, skipped destinations, malformed input and deep nesting. Most tests list Case
 * pairs and hand them to ExpectAll. Rtf wraps a body in a minimal header, so a case shows only
 * what it tests. The last test splices random fragments and checks only that each result is valid
 * UTF-8.
 */
#include "util/rtf_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "util/encoding.h"

namespace vardbro {
namespace {

// A minimal document around a body, as the table tests need it.
std::string Rtf(std::string_view body) {
  return std::string(R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Calibri;}}\uc1\pard\f0 )") +
         std::string(body) + "}";
}

// One input and the exact text RtfToPlainText must return for it.
struct Case {
  std::string rtf;
  std::string expected;
};

// EXPECT_EQ keeps checking after a case fails, and the streamed input names the failing case.
void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(RtfToPlainText(c.rtf), c.expected) << c.rtf;
}

// The \'xx escapes are Windows-1252 bytes that come out as UTF-8 letters, and \b, \b0, \i, \i0 and
// the \*\generator group give no text.
TEST(RtfTextTest, WordPadDocument) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1053{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
      "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
      "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang29 Patienten har tandv\\'e4rk i \\'f6verk\\'e4ken.\\par\r\n"
      "\\b\\'c5tg\\'e4rd:\\b0  Fyllning 16 och 17, \\'d6vre k\\'e4ke.\\par\r\n"
      "\\i\\'c4ven bett\\'e4ckning\\i0\\line ny kontroll om 6 m\\'e5n.\\par\r\n"
      "}\r\n";
  // The CR LF between source lines gives nothing, \line gives "\n" like \par, and the last \par
  // leaves no trailing break. In "\b0  Fyllning" one space ends \b0 and the other is text, giving
  // "Åtgärd: Fyllning".
  EXPECT_EQ(RtfToPlainText(rtf),
            "Patienten har tandvärk i överkäken.\n"
            "Åtgärd: Fyllning 16 och 17, Övre käke.\n"
            "Även bettäckning\nny kontroll om 6 mån.");
}

// Font, color and style tables, document info, header, footer, footnote, field instructions,
// bookmarks and the long hex groups are dropped. Only the paragraphs, the list text, the field
// result and the table remain.
TEST(RtfTextTest, WordDocumentKeepsOnlyTheBodyText) {
  const std::string rtf = R"rtf({\rtf1\adeflang1025\ansi\ansicpg1252\uc1
\adeff31507\deff0\stshfdbch31505\stshfloch31506\stshfhich31506
\stshfbi31507\deflang1053\deflangfe1053\themelang1053\themelangfe0\themelangcs0{\fonttbl{\f0\fbidi \froman\fcharset0
\fprq2{\*\panose 02020603050405020304}Times New Roman;}
{\f3\fbidi \froman\fcharset2\fprq2{\*\panose 05050102010706020507}Symbol;}{\f37\fbidi \fswiss\fcharset0\fprq2{\*
\panose 020f0502020204030204}Calibri;}
{\flomajor\f31500\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}}{\colortbl;\red0
\green0\blue0;\red0\green0\blue255;\red5\green99\blue193;}
{\*\defchp \f31506\fs22\lang1053\langfe1033\langfenp1033 }{\*\defpap \ql \li0\ri0\sa160\sl259\slmult1\widctlpar
\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 }\noqfpromote 
{\stylesheet{\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0
\itap0 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1053\langfe1033\cgrid\langnp1053
\langfenp1033 
\snext0 \sqformat \spriority0 Normal;}{\*\cs10 \additive \ssemihidden \sunhideused 
\spriority1 Default Paragraph Font;}{\*\cs15 \additive \rtlch\fcs1 \af0 \ltrch\fcs0 \ul\cf17 \sbasedon10 \sunhideused 
\styrsid6425637 Hyperlink;}}
{\*\rsidtbl \rsid1183877\rsid6425637\rsid14710838}{\mmathPr\mmathFont34\mbrkBin0\mbrkBinSub0\msmallFrac0\mdispDef1
\mlMargin0\mrMargin0\mdefJc1\mwrapIndent1440\mintLim0\mnaryLim1}
{\info{\title Journalanteckning}{\author Anna Svensson}{\operator Anna Svensson}{\creatim\yr2024\mo3\dy12\hr9\min41}{
\revtim\yr2024\mo3\dy12\hr9\min44}{\version2}{\edmins3}{\nofpages1}
{\nofwords20}{\nofchars110}{\*\company Folktandv\'e5rden}{\nofcharsws129}{\vern49}}{\*\xmlnstbl {
\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}
\paperw11906\paperh16838\margl1417\margr1417\margt1417\margb1417\gutter0\ltrsect \deftab1304\widowctrl\ftnbj\aenddoc
\hyphhotz425\trackmoves0\trackformatting1\donotembedsysfont1
\sectd \ltrsect\linex0\headery708\footery708\colsx708\endnhere\sectlinegrid360\sectdefaultcl\sftnbj {\header \ltrpar 
\pard\plain \ltrpar\s17\ql \li0\ri0\widctlpar
\tqc\tx4536\tqr\tx9072\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 {\rtlch\fcs1 \af31507 \ltrch
\fcs0 \insrsid6425637 \hich\af31506\dbch\af31505\loch\f31506 Sidhuvud Tandv\'e5rden\par }}
{\footer \ltrpar \pard\plain \ltrpar\s18\ql {\field{\*\fldinst {\rtlch\fcs1 \af31507 \ltrch\fcs0 
\insrsid6425637  PAGE   \\* MERGEFORMAT }}{\fldrslt {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 1}}}\par }
{\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}
\pard\plain \ltrpar\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0
\itap0\pararsid6425637 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1053\langfe1033\cgrid
\langnp1053\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 
\b\insrsid6425637 \hich\af31506\dbch\af31505\loch\f31506 Unders\'f6kning}{\*\bkmkstart _Hlk161234}{\rtlch\fcs1 
\af31507 \ltrch\fcs0 \insrsid6425637 \hich\af31506\dbch\af31505\loch\f31506  2024-03-12 \u8211\'96 }{\rtlch\fcs1 
\af31507 \ltrch\fcs0 \insrsid14710838 \hich\af31506\dbch\af31505\loch\f31506 tandl\u228\'e4kare \u197\'c5sa Lindstr
\u246\'f6m}{\*\bkmkend _Hlk161234}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \par }
{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \hich\af31506\dbch\af31505\loch\f31506 Patienten v\u229\'e5rdas f
\'f6r v\'e4rk i 36, id\'e9: remiss}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \cs15\super\insrsid6425637 \chftn {\footnote 
\ltrpar \pard\plain \ltrpar\s20\ql {\rtlch\fcs1 \af31507 \ltrch\fcs0 \cs15\super\insrsid6425637 \chftn }{\rtlch\fcs1 
\af31507 \ltrch\fcs0 \insrsid6425637  Enligt rutin.}}}
{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \hich\af31506\dbch\af31505\loch\f31506  via }{\field\fldedit{\*
\fldinst {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \hich\af31506\dbch\af31505\loch
\f31506  HYPERLINK "https://www.1177.se/" }{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 {\*\datafield 
00d0c9ea79f9bace118c8200aa004ba90b02000000170000001500000068007400740070007300}}}{\fldrslt {\rtlch\fcs1 \af31507 
\ltrch\fcs0 \cs15\ul\cf17\insrsid6425637 \hich\af31506\dbch\af31505\loch\f31506 1177 V\'e5rdguiden}}}\sectd \ltrsect{
\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 .\par }
{\listtext\pard\plain\ltrpar \rtlch\fcs1 \af0 \ltrch\fcs0 \f3\insrsid6425637 \loch\af3\dbch\af31505\hich\f3 \'b7\tab}
\pard\plain \ltrpar\s19\ql \fi-360\li720\ri0\sa160\ls1\ilvl0 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \hich
\af31506\dbch\af31505\loch\f31506 R\'f6ntgen\par }
\trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trbrdrl\brdrs\brdrw10 \trftsWidth1
\trftsWidthB3\trftsWidthA3\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3\tblrsid6425637
\tbllkhdrrows\tbllklastrow\tbllkhdrcols\tbllklastcol\tblind0\tblindtype3 \clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl
\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth4531\clshdrawnil \cellx4423\clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb
\clftsWidth3\clwWidth4531\clshdrawnil \cellx8954\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl\wrapdefault\aspalpha
\aspnum\faauto\adjustright\rin0\lin0\yts11 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1053
\langfe1033\cgrid\langnp1053\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \hich\af31506\dbch\af31505
\loch\f31506 Tand\cell \hich\af31506\dbch\af31505\loch\f31506 \'c5tg\'e4rd\cell }\pard\plain \ltrpar\ql \li0\ri0\sa160
\sl259\slmult1\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\rtlch\fcs1 \af31507 \ltrch
\fcs0 \insrsid6425637 \trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108 \cellx4423\cellx8954\row }
\trowd \irow1\irowband1\lastrow \ltrrow\ts11\trgaph108\trleft-108 \cellx4423\cellx8954\pard\plain \ltrpar\ql \intbl {
\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \hich\af31506\dbch\af31505\loch\f31506 36\cell \hich\af31506\dbch
\af31505\loch\f31506 Rotfyllning\cell }\pard\plain \ltrpar\ql \intbl {\rtlch\fcs1 \af31507 \ltrch\fcs0 
\insrsid6425637 \trowd \irow1\irowband1\lastrow \ltrrow\cellx4423\cellx8954\row }
\pard \ltrpar\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0
\itap0 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid6425637 \par }
{\*\themedata 504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f54797065735d2e786d6cac91cb
4ec3301045f748fc83e52d4a
9cb2400825e982c78ec7a27cc0c8992416c9d8b2a755fbf74cd25442a820166c2cd933f79e3be372bd1f07b5c3989ca74aaff2422b24eb1b475da5
df374fd9ad}
{\*\colorschememapping 3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d3822207374616e64616c6f6e653
d22796573223f3e0d0a3c613a636c724d}
{\*\latentstyles\lsdstimax376\lsdlockeddef0\lsdsemihiddendef0\lsdunhideuseddef0\lsdqformatdef0\lsdprioritydef99{
\lsdlockedexcept \lsdqformat1 \lsdpriority0 \lsdlocked0 Normal;\lsdqformat1 \lsdpriority9 \lsdlocked0 heading 1;}}
{\*\datastore 01050000
02000000180000004d73786d6c322e534158584d4c5265616465722e362e3000000000000000000000060000
d0cf11e0a1b11ae1000000000000000000000000000000003e000300feff0900060000000000000000000000010000000100000000000000001000
000200000001000000feffffff0000000000000000ffffffffffffffff}}
)rtf";
  EXPECT_EQ(RtfToPlainText(rtf),
            "Undersökning 2024-03-12 – tandläkare Åsa Lindström\n"
            "Patienten vårdas för värk i 36, idé: remiss via 1177 Vårdguiden.\n"
            "·\tRöntgen\n"
            "Tand\tÅtgärd\n"
            "36\tRotfyllning");
}

// The NUL after the closing brace, and the CR LF before it, add nothing to the text.
TEST(RtfTextTest, DelphiRichEditDocumentWithTrailingNul) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1053{\\fonttbl{\\f0\\fnil MS Sans Serif;}}\r\n"
      "\\viewkind4\\uc1\\pard\\f0\\fs16 Bes\\'f6k 2024-03-12: \\'e5terbes\\'f6k om 6 m\\'e5n.\\par\r\n"
      "Kostnad 450 kr\\par\r\n"
      "}\r\n" +
      std::string(1, '\0');
  // Confirms the NUL is really in the string; inside the literal it would have ended the C string
  // instead.
  ASSERT_EQ(rtf.back(), '\0');
  EXPECT_EQ(RtfToPlainText(rtf), "Besök 2024-03-12: återbesök om 6 mån.\nKostnad 450 kr");
}

TEST(RtfTextTest, LibreOfficeDocument) {
  const std::string rtf = R"rtf({\rtf1\ansi\deff3\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;}{\f1\froman\fprq2\fcharset2 Symbol;}{\f3\froman\fprq2
\fcharset0 Liberation Serif{\*\falt Times New Roman};}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red128\green128\blue128;}
{\stylesheet{\s0\snext0\rtlch\af8\afs24\alang1081 \ltrch\lang1053\langfe2052\hich\af3\loch\ql\widctlpar\hyphpar0
\ltrpar\cf0\f3\fs24\lang1053\kerning1\dbch\af7\langfe2052 Normal;}
{\s15\sbasedon0\snext16\rtlch\af8\afs28 \ltrch\hich\af4\loch\sb240\sa120\keepn\f4\fs28\dbch\af5 Rubrik;}}
{\*\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}{\info{\creatim\yr2024\mo3\dy12\hr10
\min5}{\revtim\yr2024\mo3\dy12\hr10\min9}{\printim\yr0\mo0\dy0\hr0\min0}}{\*\userprops}\deftab1134
\hyphauto1\viewscale100
{\*\pgdsctbl
{\pgdsc0\pgdscuse451\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134
\pgdscnxt0 Default Page Style;}}
\formshade{\*\pgdscno0}\paperh16838\paperw11906\margl1134\margr1134\margt1134\margb1134\sectd\sbknone\sftnnar
\saftnnrlc\sectunlocked1\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\ftnbj\ftnstart1
\ftnrstcont\ftnnar\aenddoc\aftnrstcont\aftnstart1\aftnnrlc
{\*\ftnsep\chftnsep}\pgndec\pard\plain \s0\rtlch\af8\afs24\alang1081 \ltrch\lang1053\langfe2052\hich\af3\loch\ql
\widctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1053\kerning1\dbch\af7\langfe2052{\rtlch \ltrch\loch
B\u246\'f6rja med rotfyllning i 46 \u8594\'3f klar vecka 12.}
\par \pard\plain \s0\rtlch\af8\afs24\alang1081 \ltrch\lang1053{\rtlch \ltrch\loch
{\uc2 \u8364\'80\'3f}300 kr, \u196\'c4ldre}
\par })rtf";
  EXPECT_EQ(RtfToPlainText(rtf), "Börja med rotfyllning i 46 → klar vecka 12.\n€300 kr, Äldre");
}

// In "\bin10 " the ten bytes after the space are skipped as they stand: \x89, }, {, two
// backslashes, P, N, G, CR, LF. The braces among them open and close nothing, so the next "}"
// closes the picture. Outside a picture "\bin4" likewise skips "{\}}".
TEST(RtfTextTest, PicturesLeaveNoHexOrBinaryData) {
  ExpectAll({
      // WordPad
      {Rtf(R"(F\'f6re{\pict{\*\picprop}\wmetafile8\picw2646\pich1323\picwgoal1500\pichgoal750 
0100090000035e0300000000cd0200000000050000000b0200000000050000000c02f000e001
cd020000430f2000cc000000}\par Efter)"),
       "Före\nEfter"},
      // Word: the picture twice, for new and for old readers
      {Rtf(R"(F\'f6re{\*\shppict{\pict{\*\picprop\shplid1025{\sp{\sn shapeType}{\sv 75}}}
\picscalex100\pngblip\bliptag255{\*\blipuid 89504e470d0a}
89504e470d0a1a0a0000000d49484452}}{\nonshppict{\pict\picscalex100\wmetafile8\bliptag255
010009000003be1a00000000}} Efter)"),
       "Före Efter"},
      // Binary picture data: braces and backslashes inside it are not RTF.
      {Rtf("F\\'f6re{\\pict\\pngblip\\bin10 \x89}{\\\\PNG\r\n} Efter"), "Före Efter"},
      {Rtf("F\\'f6re \\bin4 {\\}}Efter"), "Före Efter"},
      // An embedded OLE object with its picture result
      {Rtf(R"(A{\object\objemb{\*\objclass Paint.Picture}\objw2000\objh1000{\*\objdata 01050000020000000d000000}
{\result {\pict\wmetafile8 0100090000}}}B)"),
       "AB"},
  });
}

// Valid UTF-8 that does not start with "{\rtf" comes back unchanged, braces and backslashes
// included, and "{\rtx1" is no start. The second case is not valid UTF-8, so its bytes are read as
// Windows-1252.
TEST(RtfTextTest, TextThatIsNotRtfStaysAsItIs) {
  ExpectAll({
      {"Tandvärk i överkäken", "Tandvärk i överkäken"},
      {"Tandv\xE4rk \xC5SA \x96 id\xE9", "Tandvärk ÅSA – idé"},  // Windows-1252
      {"  Text med {klammer} och \\rtf", "  Text med {klammer} och \\rtf"},
      {"{\\rtx1 inte rtf}", "{\\rtx1 inte rtf}"},
      {"", ""},
  });
}

// Leading line ends, spaces or a byte order mark are passed over before "{\rtf" is looked for, and
// none of them is output.
TEST(RtfTextTest, DocumentAfterBlanksOrByteOrderMarkIsRtf) {
  ExpectAll({
      {"\r\n  {\\rtf1\\ansi Tandv\\'e4rk\\par}", "Tandvärk"},
      {"\xEF\xBB\xBF{\\rtf1\\ansi \\'c5ter}", "Åter"},
  });
}

// A literal "ä" counts as UTF-8 because the whole document is valid UTF-8; the lone byte in the
// second case is read as Windows-1252. \'xx escapes are code page bytes in both.
TEST(RtfTextTest, LiteralBytesFollowTheDocumentsEncoding) {
  ExpectAll({
      // Converted to UTF-8 on the way out of the database: literal letters are UTF-8,
      // escapes still name bytes of the code page.
      {"{\\rtf1\\ansi Tandvärk \\'f6verk\\'e4ken}", "Tandvärk överkäken"},
      // As an 8-bit word processor wrote it
      {"{\\rtf1\\ansi Tandv\xE4rk \\'f6verk\\'e4ken}", "Tandvärk överkäken"},
  });
}

TEST(RtfTextTest, UnicodeEscapesAndTheirFallbacks) {
  ExpectAll({
      {Rtf(R"(\u229\'e5)"), "å"},
      {Rtf(R"(M\u229?n)"), "Mån"},
      {Rtf(R"(\u-10179\'3f\u-8704\'3f!)"), "\U0001F600!"},  // a surrogate pair in negative form
      {Rtf(R"(\u55357?\u56832?)"), "\U0001F600"},
      {Rtf(R"(\u55357?x)"), "\uFFFDx"},  // half a pair is no character
      {Rtf(R"(\uc0\u229\u228\u246 !)"), "åäö!"},
      {Rtf(R"(\uc2\u8364\'80\'3f!)"), "€!"},
      {Rtf(R"({\uc2\u8364\'80\'3f}\u214\'d6k)"), "€Ök"},  // \uc ends with its group
      {Rtf(R"(\u201 ?vin)"), "Évin"},                     // the space only ends the word
      {Rtf(R"(\u229{\b x})"), "åx"},                      // a group ends the fallback
      {Rtf(R"(\u229\par N\u228\'e4sta)"), "å\nNästa"},    // a missing fallback costs no break
      {Rtf(R"(\uc3\u229 ab\tab c)"), "å\tc"},
      {Rtf(R"(\u229\emdash x)"), "åx"},  // a character word may be the fallback
      {Rtf(R"(\u99999?x)"), "?x"},       // no 16-bit value: the fallback stands in
      {Rtf(R"(\u-40000?x)"), "?x"},
      {Rtf(R"(\u0 ?x)"), "x"},
  });
}

// \\, \{ and \} give their character. \-, \: and \| give nothing, \_ gives "-", words such as
// \emdash give their characters, and \'93, \'94 and \'80 go through Windows-1252.
TEST(RtfTextTest, ControlSymbolsAndCharacterWords) {
  ExpectAll({
      {Rtf(R"(C:\\journal\{1\})"), "C:\\journal{1}"},
      {Rtf(R"(10\~kr)"), "10 kr"},
      {Rtf(R"(tand\-l\'e4kare)"), "tandläkare"},
      {Rtf(R"(T\_1)"), "T-1"},
      {Rtf(R"(a\emdash b\endash c)"), "a—b–c"},
      {Rtf(R"(\bullet  \lquote x\rquote  \ldblquote y\rdblquote)"), "• ‘x’ “y”"},
      {Rtf(R"(\'93citat\'94 \'80)"), "“citat” €"},
      {Rtf(R"(a\:b\|c)"), "abc"},
  });
}

// Trailing breaks vanish even across \pard, while empty paragraphs between texts stay. A backslash
// before CR LF is \par, and \'0d and \'0a each give "\n". In the table "C\cell\cell\row" gives
// "C\t\n", keeping the empty cell, and "\cell D\cell\row" gives "\tD\n".
TEST(RtfTextTest, BreaksKeepWordsApart) {
  ExpectAll({
      {Rtf(R"(a\par b\line c\tab d\sect e\page f)"), "a\nb\nc\td\ne\nf"},
      {Rtf(R"(a\par\par b)"), "a\n\nb"},          // an empty paragraph stays
      {Rtf(R"(slut\par\par\pard\par)"), "slut"},  // breaks after the last text do not
      {Rtf("a\\\r\nb"), "a\nb"},                  // a backslash before a line end is \par
      {Rtf("tand\r\nv\\'e4rk\n"), "tandvärk"},    // line ends in the source are no text
      {Rtf("a\tb"), "a\tb"},
      {Rtf(R"(a\'09b\'0d\'0ac)"), "a\tb\n\nc"},
      {Rtf(R"(\trowd\cellx1000\cellx2000\pard\intbl A\cell B\cell\row)"
           R"(\trowd\cellx1000\cellx2000\pard\intbl C\cell\cell\row)"
           R"(\trowd\cellx1000\cellx2000\pard\intbl\cell D\cell\row\pard Efter)"),
       "A\tB\nC\t\n\tD\nEfter"},
  });
}

// A word's letters end at the first non-letter, then an optional signed number and one space
// belong to it. So "\cf1x" ends its number at x, while "\par-x" keeps the minus as text when no
// digit follows. Capitals do not split a word.
TEST(RtfTextTest, ControlWordsEndAtTheFirstNonLetter) {
  ExpectAll({
      {Rtf(R"(\b  tv\'e5)"), " två"},  // one space belongs to the word, the next is text
      {Rtf(R"(\b0,x)"), ",x"},
      {Rtf(R"(\li-720 x)"), "x"},
      {Rtf(R"(\par-x)"), "\n-x"},
      {Rtf(R"(\fs22\f0\cf1x)"), "x"},
      {Rtf(R"({\mmathPr\mmathFont34 \mbrkBin0}x)"), "x"},  // a word with capitals is still one word
  });
}

// Groups that start with \*, and destinations such as \header, \footnote, \info, \listtable and
// \fldinst, are dropped with all they contain, while \fldrslt keeps its text. \* elsewhere simply
// vanishes, and \fonttbl in the document's own group hides nothing.
TEST(RtfTextTest, DestinationsThatAreNotBodyText) {
  ExpectAll({
      {Rtf(R"(a{\*\okand hemlig {\b text}}b)"), "ab"},
      {Rtf(R"(a{\header Sidhuvud}{\footerr Sidfot}{\headerf F\'f6rsta}b)"), "ab"},
      {Rtf(R"(a{\footnote Fotnot}b)"), "ab"},
      {Rtf(R"({\field{\*\fldinst HYPERLINK "https://x.se"}{\fldrslt L\'e4nk}})"), "Länk"},
      {Rtf(R"({\field{\fldinst PAGE}{\fldrslt 3}})"), "3"},
      {Rtf(R"({\info{\title Titel}{\author \'c5sa}}a)"), "a"},
      {Rtf(R"({\listtable{\list{\listlevel{\leveltext\'02\'00.;}}}}{\listoverridetable{\listoverride\ls1}}a)"), "a"},
      {Rtf(R"(a{\*\bkmkstart m\'e4rke}b{\*\bkmkend m\'e4rke}c)"), "abc"},
      {Rtf(R"(a\*b)"), "ab"},                    // \* only marks a group at its start
      {"{\\rtf1\\ansi\\fonttbl Text}", "Text"},  // in the document's own group it would hide everything
  });
}

TEST(RtfTextTest, MalformedInputGivesTheReadableText) {
  ExpectAll({
      {"{\\rtf1 Tand\\'e", "Tand"},
      {"{\\rtf1 Tand\\'eg}", "Tandg"},
      {"{\\rtf1 Tand\\'", "Tand"},
      {"{\\rtf1 a\\u", "a"},
      {"{\\rtf1 a\\u b}", "ab"},
      {"{\\rtf1 a\\u-}", "a-"},
      {"{\\rtf1 a\\", "a"},
      {"{\\rtf1 a\\\\", "a\\"},
      {"{\\rtf1 a}}} b}", "a b"},
      {"{\\rtf1 {\\b a", "a"},
      {"{\\rtf1 {\\fonttbl{\\f0 Arial;}", ""},
      {"{\\rtf1 a\\bin999999999999999999999 hemligt}", "a"},
      {"{\\rtf1 a\\bin-5 b}", "ab"},
      {"{\\rtf1 a\\par99999999999999999999999999 b}", "a\nb"},
      {"{\\rtf1 a\\uc99999999999999999\\u229 bcd}e", "aåe"},
      {"{\\rtf1 \\'00a\\'01b\\u0 ?c\\u7 ?d}", "abcd"},
      {std::string("{\\rtf1 a\0b}", 11), "ab"},
      {"{\\rtf1 a" + std::string(100000, 'x') + "}", "a" + std::string(100000, 'x')},
      {"{\\rtf1 a\\" + std::string(100000, 'x') + " b}", "ab"},
  });
}

// The 100000-deep group is dropped whole while the spaces on both sides remain, giving two.
// Unclosed or surplus braces at that depth keep the text around them, 200 levels keep theirs, and
// the clock bounds the whole test to ten seconds.
TEST(RtfTextTest, DeepNestingNeitherCrashesNorLosesTheTextAroundIt) {
  const auto start = std::chrono::steady_clock::now();
  const std::string deep = std::string(100000, '{') + "djupt" + std::string(100000, '}');
  EXPECT_EQ(RtfToPlainText("{\\rtf1 f\\'f6re " + deep + " efter}"), "före  efter");
  EXPECT_EQ(RtfToPlainText("{\\rtf1 f\\'f6re" + std::string(100000, '{')), "före");
  EXPECT_EQ(RtfToPlainText("{\\rtf1 " + std::string(100000, '}') + "efter"), "efter");
  // Nesting as deep as any word processor writes keeps its text.
  EXPECT_EQ(RtfToPlainText("{\\rtf1 " + std::string(200, '{') + "n\\'e4ra" + std::string(200, '}') + "}"), "nära");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Documents cut and spliced at random from the pieces that trouble a reader;
// under the sanitizers this finds reads past the end as well as wrong output.
TEST(RtfTextTest, RandomFragmentsAlwaysGiveValidUtf8) {
  // Each piece is a construct that can be cut where a reader might run past the end, or a byte
  // string that decides the encoding. The lone E5 byte and the cut F0 9F sequence make a document
  // invalid UTF-8, so literal bytes switch readings between documents.
  const std::string pieces[] = {"{",      "}",       "\\",         "\\'",       "\\'e",
                                "\\'e5",  "\\u",     "\\u-10179",  "\\u56832",  "\\uc3 ",
                                "\\uc0",  "\\bin3 ", "\\bin99999", "\\*",       "\\pict ",
                                "\\par ", "\\cell",  "\\row",      "\\fonttbl", " ",
                                "ab",     "\xE5",    "\xC3\xA5",   "\xF0\x9F",  std::string(1, '\0'),
                                "\r\n",   "\\-",     "\\~"};
  // A fixed seed gives the same 3000 documents on every run, so a printed failure reproduces.
  std::mt19937 random(20240312);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  // Zero pieces leaves only the header, the empty-body case.
  std::uniform_int_distribution<int> length(0, 60);
  for (int i = 0; i < 3000; ++i) {
    // Each document starts as RTF and gets no closing brace, so most end inside an open group.
    std::string rtf = "{\\rtf1 ";
    for (int n = length(random); n > 0; --n) rtf += pieces[piece(random)];
    const std::string text = RtfToPlainText(rtf);
    ASSERT_TRUE(IsValidUtf8(text)) << rtf;
  }
}

}  // namespace
}  // namespace vardbro
