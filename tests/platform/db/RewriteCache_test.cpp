#include "platform/db/RewriteCache.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace db;

namespace {

// A rewrite as text (one line per step, with its flags), or the error it raises.
QString Outcome(const std::function<PgBatch()>& rewrite)
{
    try {
        QStringList out;
        for (const PgStep& s : rewrite().Steps)
            out << QStringLiteral("%1|%2|%3").arg(QChar(s.Hidden ? u'H' : u'-')).arg(s.CaptureVariable, s.Sql);
        return out.join(u'\n');
    } catch (const EDatabaseError& e) {
        return QStringLiteral("error: ") + e.Message();
    }
}

QString Direct(const QString& tsql)
{
    return Outcome([&] { return RewriteForPostgres(tsql); });
}

QString Cached(const QString& tsql)
{
    return Outcome([&] { return CachedRewriteForPostgres(tsql); });
}

// The same text with every literal's content changed (a quote inside a literal included).
QString OtherLiterals(const QString& tsql)
{
    const StatementTemplate tpl = TemplateOf(tsql);
    QStringList otras;
    for (int k = 0; k < tpl.Literals.size(); ++k)
        otras << QStringLiteral("otro%1''?@x").arg(k);
    QString out;
    EXPECT_TRUE(FillTemplate(tpl.Text, otras, out));
    return out;
}

}  // namespace

TEST(RewriteCache, GivesTheRewritersOwnStepsAndErrors)
{
    const char* texts[] = {
        "set dateformat dmy select Top 1 a, 'FAC' AS t from gva12 where t_comp = 'FAC' and n_comp = 'A0001' order by a",
        "SELECT estado_de FROM gva12de WITH (UPDLOCK) WHERE t_comp = N'FAC' AND n_comp = ''",
        "SELECT 'x''y', N'ñ?' FROM t WHERE a = '@v' AND b = ? AND c = 'TOP 1 [z] -- no'",
        "SELECT [it's], \"a'b\" /* 'c */ -- 'd\n FROM t WHERE k = 'K'",
        " DECLARE @ID int  EXECUTE @ID = p_ProviderId_Serializable 'GVA12DE_PDF'; SELECT @ID AS ID, 'k' AS K ",
        "DECLARE @V VARCHAR(10) = 'x' SELECT @V, 'y'",
        "EXEC sp_Close @ProcessID = '{1}', @TableName = 'GVA12', @TableID = '3'",
        "SELECT CONVERT(VARCHAR(6), FECHA, 112), DATEADD(DAY, 1, '2024-01-31') FROM T WHERE A = 'b'",
        "SELECT TOP 1 a FROM t WHERE b = 'x' UNION SELECT c FROM u WHERE d = 'y'",
        // A literal the rewriter reads or drops: the text is rewritten on its own every time.
        "SET DATEFORMAT 'dmy'; SELECT a FROM t WHERE b = 'x'",
        "SET DATEFORMAT 'mdy'; SELECT a FROM t WHERE b = 'x'",
        // Not templated: an unclosed literal, a text holding the marker characters.
        "SELECT 'sin cerrar",
        "SELECT '\xee\x80\x80' FROM t",
        // Errors keep their own message (the literal of this text in it, not of another).
        "IF EXISTS (SELECT 1 FROM T WHERE N = 'X') BEGIN SELECT 1 END",
        "SELECT CONVERT(VARCHAR, F, 999), 'k' FROM T",
        "SET DATEFORMAT 'xyz'",
    };
    for (const char* t : texts) {
        const QString tsql = QString::fromUtf8(t);
        ClearRewriteCache();
        const QString direct = Direct(tsql);
        EXPECT_EQ(Cached(tsql), direct) << t;
        EXPECT_EQ(Cached(tsql), direct) << t << " (kept)";
        const StatementTemplate tpl = TemplateOf(tsql);
        if (tpl.Usable) {
            const QString other = OtherLiterals(tsql);
            EXPECT_EQ(Cached(other), Direct(other)) << t << " (other literals)";
            QString back;
            EXPECT_TRUE(FillTemplate(tpl.Text, tpl.Literals, back));
            EXPECT_EQ(back, tsql);
        }
    }
}

TEST(RewriteCache, CountsEachStepsMarkersAndVariables)
{
    ClearRewriteCache();
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        const PgBatch b = CachedRewriteForPostgres(
            QStringLiteral("DECLARE @V INT SET @V = 3 SELECT * FROM t WHERE a = ? AND b = '?@x' AND c = @V AND d = ?"));
        ASSERT_EQ(b.Steps.size(), 2);
        EXPECT_EQ(b.Steps[0].ParameterMarkers, 0);
        EXPECT_FALSE(b.Steps[0].MayHoldVariables);
        EXPECT_EQ(b.Steps[1].ParameterMarkers, 2);
        EXPECT_TRUE(b.Steps[1].MayHoldVariables);
        const PgBatch sinVariables = CachedRewriteForPostgres(QStringLiteral("SELECT 'a@b' FROM t"));
        ASSERT_EQ(sinVariables.Steps.size(), 1);
        EXPECT_FALSE(sinVariables.Steps[0].MayHoldVariables);
    }
}

TEST(RewriteCache, KeepsOneTemplateForTheDocumentsKeys)
{
    ClearRewriteCache();
    for (int folio = 1; folio <= 50; ++folio) {
        const QString tsql = QStringLiteral("set dateformat dmy select Top 1 a from gva12 where t_comp = 'FAC' and "
                                            "n_comp = 'A03309%1' order by a")
                                 .arg(folio, 8, 10, QLatin1Char('0'));
        ASSERT_EQ(Cached(tsql), Direct(tsql));
    }
    const RewriteCacheStats s = RewriteCacheUse();
    EXPECT_EQ(s.Entries, 1);
    EXPECT_EQ(s.Misses, 1);
    EXPECT_EQ(s.Hits, 49);
}

// The readers of the send road rewrite on threads of their own.
TEST(RewriteCache, ServesManyThreadsAtOnce)
{
    ClearRewriteCache();
    const QString forms[] = {
        QStringLiteral("SELECT TOP 1 a FROM gva12 WITH (NOLOCK) WHERE t_comp = '%1' AND n_comp = '%2'"),
        QStringLiteral("SELECT b FROM gva53 WHERE t_comp = N'%1' AND n_comp = '%2' ORDER BY 1"),
        QStringLiteral("DELETE gva46 WHERE t_comp = '%1' AND n_comp = '%2'"),
    };
    std::atomic<int> distintos{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 8; ++h)
        hilos.emplace_back([&, h] {
            for (int i = 0; i < 200; ++i) {
                const QString tsql = forms[(h + i) % 3].arg(h % 2 ? QStringLiteral("FAC") : QStringLiteral("B''L"),
                                                            QString::number(h * 1000 + i));
                if (Cached(tsql) != Direct(tsql))
                    ++distintos;
            }
        });
    for (std::thread& t : hilos)
        t.join();
    EXPECT_EQ(distintos.load(), 0);
    EXPECT_EQ(RewriteCacheUse().Entries, 3);
}
