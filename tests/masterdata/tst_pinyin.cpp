// Pinyin initials: the GB2312 first-level filing by code, ASCII kept, everything else dropped.
#include "masterdata/pinyin.h"

#include <QtTest>

using namespace qz::masterdata;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

class tst_PinYin : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void drugNames_data();
    void drugNames();
    void initial_data();
    void initial();
    void longText();
};

void tst_PinYin::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    // ASCII in place and in its own case; Chinese initials always lower case.
    QTest::newRow("VC银翘片") << u("VC银翘片") << u("VCyqp");
    QTest::newRow("维生素C") << u("维生素C") << u("wssC");
    QTest::newRow("space and digits") << u("中药 123") << u("zy 123");
    QTest::newRow("ascii signs") << u("a-b_c'*?%\t") << u("a-b_c'*?%\t");
    // Second level dropped (酰 F5 A3); the GB2312 filing decides a character with several readings.
    QTest::newRow("乙酰螺旋霉素") << u("乙酰螺旋霉素") << u("ylxms");
    QTest::newRow("复方丹参片") << u("复方丹参片") << u("ffdcp");
    QTest::newRow("阿莫西林") << u("阿莫西林") << u("amxl");
    QTest::newRow("板蓝根颗粒") << u("板蓝根颗粒") << u("blgkl");
    QTest::newRow("阿司匹林肠溶片") << u("阿司匹林肠溶片") << u("asplcrp");
    // The first-level bounds, and the byte pairs just outside them.
    QTest::newRow("啊 B0A1") << u("啊") << u("a");
    QTest::newRow("澳 B0C4") << u("澳") << u("a");
    QTest::newRow("芭 B0C5") << u("芭") << u("b");
    QTest::newRow("座 D7F9") << u("座") << u("z");
    QTest::newRow("盃 B0A0") << u("盃") << QString();
    QTest::newRow("亍 D8A1") << u("亍") << QString();
    // A GBK extension character inside the range goes by its number alone.
    QTest::newRow("盄 B140") << u("盄") << u("b");
    QTest::newRow("盄 among others") << u("啊盄座") << u("abz");
    // Full-width letters, digits and signs (rows A1..A9) and other double-byte signs are dropped.
    QTest::newRow("full-width letters digits") << u("ＡＢｃ０１２") << QString();
    QTest::newRow("full-width signs") << u("（＋－％＊）　，。！？") << QString();
    QTest::newRow("full-width in a name") << u("维生素Ｃ片（１００ｍｇ）") << u("wssp");
    QTest::newRow("dot and kana") << u("α·ア") << QString();
    // "€" is the single byte 0x80 of the code page and comes back as itself.
    QTest::newRow("euro") << u("€") << u("€");
    QTest::newRow("euro in text") << u("单价5€") << u("dj5€");
    // Characters the code page lacks: nothing, and in particular no "?".
    QTest::newRow("outside the code page") << u("a😀𠀀b\u20A9") << u("ab");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u("c") << u("c");
    QTest::newRow("NUL") << QString(QChar(0)) + u("x") << u("x");
    QTest::newRow("latin-1 not in code page") << u("é©") << QString();
}

void tst_PinYin::text()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(GetPinYinCode(text), expected);
}

// Real drug names. Expected initials by GB2312 filing; characters of the second level (byte pairs
// from D8 A1 on) are dropped, e.g. 孢 E6DF, 肟 EBBF, 唑 DFF2, 胍 EBD2, 藿 DEBD, 芪 DCCE, 芎 DCBA,
// 茯 DCF2, 苡 DCD3, 苓 DCDF, 栀 E8D9, 芩 DCCB, 枇杷 E8C1/E8CB, 枸 E8DB, 橼 E9DA, 铋 EEE9, 缬 E7D3, 逍 E5D0,
// 麝 F7EA, 檗 E9DE, 酰 F5A3, 啶 E0A4, 嗪 E0BA, 哌 DFDF, 咪 DFE4, 喹 E0AD.
// Filed readings that differ from the everyday one: 参 can, 术 shu (白术), 长 chang, 重 zhong,
// 卡 ka, 蛤 ge, 塞 sai, 血 xue, 调 diao (茶调).
void tst_PinYin::drugNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const char *const cases[][2] = {
        {"阿莫西林胶囊", "amxljn"},
        {"头孢克肟胶囊", "tkjn"},
        {"头孢拉定胶囊", "tldjn"},
        {"布洛芬缓释胶囊", "blfhsjn"},
        {"对乙酰氨基酚片", "dyajfp"},
        {"维生素B6片", "wssB6p"},
        {"复方甘草片", "ffgcp"},
        {"银黄颗粒", "yhkl"},
        {"藿香正气水", "xzqs"},
        {"六味地黄丸", "lwdhw"},
        {"感冒灵颗粒", "gmlkl"},
        {"999感冒灵", "999gml"},
        {"罗红霉素胶囊", "lhmsjn"},
        {"阿奇霉素片", "aqmsp"},
        {"奥美拉唑肠溶胶囊", "amlcrjn"},
        {"硝苯地平控释片", "xbdpksp"},
        {"盐酸二甲双胍片", "ysejsp"},
        {"苯磺酸氨氯地平片", "bhsaldpp"},
        {"辛伐他汀片", "xfttp"},
        {"左氧氟沙星片", "zyfsxp"},
        {"盐酸小檗碱片", "ysxjp"},
        {"蒙脱石散", "mtss"},
        {"甲硝唑片", "jxp"},
        {"双黄连口服液", "shlkfy"},
        {"清开灵胶囊", "qkljn"},
        {"葡萄糖注射液", "pttzsy"},
        {"氯化钠注射液", "lhnzsy"},
        {"利巴韦林颗粒", "lbwlkl"},
        {"红霉素软膏", "hmsrg"},
        {"云南白药气雾剂", "ynbyqwj"},
        {"健胃消食片", "jwxsp"},
        {"牛黄解毒片", "nhjdp"},
        {"小儿感冒颗粒", "xegmkl"},
        {"复方氨酚烷胺片", "ffafwap"},
        {"连花清瘟胶囊", "lhqwjn"},
        {"三九胃泰颗粒", "sjwtkl"},
        {"川贝枇杷膏", "cbg"},
        {"止咳糖浆", "zktj"},
        {"人参健脾丸", "rcjpw"},
        {"参苓白术散", "cbss"},
        {"复方丹参滴丸", "ffdcdw"},
        {"重组人胰岛素注射液", "zzrydszsy"},
        {"长春西汀注射液", "ccxtzsy"},
        {"硫酸庆大霉素注射液", "lsqdmszsy"},
        {"注射用青霉素钠", "zsyqmsn"},
        {"盐酸左氧氟沙星滴眼液", "yszyfsxdyy"},
        {"氧氟沙星滴耳液", "yfsxdey"},
        {"开塞露", "ksl"},
        {"风油精", "fyj"},
        {"麝香保心丸", "xbxw"},
        {"速效救心丸", "sxjxw"},
        {"地奥心血康胶囊", "daxxkjn"},
        {"血塞通片", "xstp"},
        {"活血止痛胶囊", "hxztjn"},
        {"金嗓子喉片", "jszhp"},
        {"西瓜霜润喉片", "xgsrhp"},
        {"草珊瑚含片", "cshhp"},
        {"黄连上清片", "hlsqp"},
        {"穿心莲片", "cxlp"},
        {"益母草颗粒", "ymckl"},
        {"乌鸡白凤丸", "wjbfw"},
        {"逍遥丸", "yw"},
        {"补中益气丸", "bzyqw"},
        {"厚朴排气合剂", "hppqhj"},
        {"薄荷喉片", "bhhp"},
        {"银杏叶片", "yxyp"},
        {"缬沙坦胶囊", "stjn"},
        {"卡托普利片", "ktplp"},
        {"茵栀黄口服液", "yhkfy"},
        {"葛根芩连片", "gglp"},
        {"蛤蚧定喘丸", "gdcw"},
        {"黄芪颗粒", "hkl"},
        {"川芎茶调丸", "ccdw"},
        {"枸橼酸铋钾胶囊", "sjjn"},
        {"盐酸哌唑嗪片", "ysp"},
        {"咪康唑乳膏", "krg"},
    };
    for (const auto &c : cases)
        QTest::newRow(c[0]) << u(c[0]) << u(c[1]);
}

void tst_PinYin::drugNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(GetPinYinCode(name), expected);
}

// By code: every bound gives its letter, the code just below it the previous letter.
void tst_PinYin::initial_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << QString(QChar(1));
    QTest::newRow("65") << 65 << u("A");
    QTest::newRow("97") << 97 << u("a");
    QTest::newRow("127") << 127 << QString(QChar(127));
    QTest::newRow("128 euro") << 128 << u("€");
    QTest::newRow("129 lead byte only") << 129 << QString();
    QTest::newRow("159 lead byte only") << 159 << QString();
    QTest::newRow("160") << 160 << QString();
    QTest::newRow("32767") << 32767 << QString();
    QTest::newRow("-1") << -1 << QString();
    QTest::newRow("-32768") << -32768 << QString();
    QTest::newRow("-20320") << -20320 << QString();
    QTest::newRow("-10246") << -10246 << QString();
    QTest::newRow("-10247") << -10247 << u("z");
    QTest::newRow("-10254 zuo") << -10254 << u("z");
    QTest::newRow("full-width A -23615") << -23615 << QString();
    QTest::newRow("second level -10079") << -10079 << QString();
    char previous = 0;
    for (const PinYinBound &b : PinYinTable) {
        QTest::addRow("%d", int(b.start)) << int(b.start) << QString(QLatin1Char(b.letter));
        QTest::addRow("%d below", int(b.start)) << int(b.start) - 1
                                                << (previous ? QString(QLatin1Char(previous)) : QString());
        previous = b.letter;
    }
}

void tst_PinYin::initial()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(GetPinYinInitial(std::int16_t(code)), expected);
}

// More characters than a signed 16-bit count holds: still every initial.
void tst_PinYin::longText()
{
    const QString text = u("阿Ａ€b").repeated(20000);
    const QString result = GetPinYinCode(text);
    QCOMPARE(result.size(), 60000);
    QCOMPARE(result, u("a€b").repeated(20000));
}

QTEST_APPLESS_MAIN(tst_PinYin)
#include "tst_pinyin.moc"
