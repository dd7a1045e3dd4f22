/*
 * Checks which locale name is chosen from the environment and the system locale, and how that name
 * becomes the language code ja or en. The first table feeds LocaleName through a lookup function,
 * so the order of the variables can be tried without touching the real environment; the chosen
 * name then goes on to Code. A second table tries spellings of locale names and requires
 * IsJapanese and Code to agree. The last test does change the process environment, and a guard
 * object puts the four variables back when that test function is left.
 */
#include <QtTest>

#include <QHash>

#include <optional>

#include "core/TUiLanguage.h"

// The interface language from the locale environment.
class TestUiLanguage : public QObject
{
    Q_OBJECT

private slots:
    // The first five columns are input and the last two are the expected results. An empty string
    // stands for a variable that is not set. The chosen name keeps its encoding suffix, which Code
    // then has to cope with.
    void localeName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("code");

        QTest::newRow("LANGUAGE before all") << "ja_JP"
                                             << "en_US.UTF-8"
                                             << "en_US.UTF-8"
                                             << "en_US.UTF-8"
                                             << "en_US"
                                             << "ja_JP"
                                             << "ja";
        // The value is a list split at colons, and its first usable entry settles the matter:
        // "en_GB:ja" gives en_GB, and neither the later ja nor the Japanese LANG is looked at.
        QTest::newRow("LANGUAGE gives its first entry") << "en_GB:ja"
                                                        << ""
                                                        << ""
                                                        << "ja_JP.UTF-8"
                                                        << "ja_JP"
                                                        << "en_GB"
                                                        << "en";
        // "::ja:en" begins with two empty entries. They must not end the search or count as a
        // choice, so ja is the first real entry.
        QTest::newRow("LANGUAGE empty entries skipped") << "::ja:en"
                                                        << ""
                                                        << ""
                                                        << "en_US.UTF-8"
                                                        << "en_US"
                                                        << "ja"
                                                        << "ja";
        // In LANGUAGE, C is no choice and the search goes on to the other variables. The system
        // locale is English here, so a Japanese result can only have come from LANG.
        QTest::newRow("LANGUAGE C passed over") << "C"
                                                << ""
                                                << ""
                                                << "ja_JP.UTF-8"
                                                << "en_US"
                                                << "ja_JP.UTF-8"
                                                << "ja";
        QTest::newRow("LANGUAGE POSIX passed over") << "POSIX"
                                                    << ""
                                                    << "ja_JP"
                                                    << "en_US.UTF-8"
                                                    << "en_US"
                                                    << "ja_JP"
                                                    << "ja";
        // The variables ranked below LC_ALL name the other language, so picking the wrong one
        // would change both results.
        QTest::newRow("LC_ALL before LC_MESSAGES and LANG") << ""
                                                            << "ja_JP.UTF-8"
                                                            << "en_US.UTF-8"
                                                            << "en_US.UTF-8"
                                                            << "en_US"
                                                            << "ja_JP.UTF-8"
                                                            << "ja";
        QTest::newRow("LC_ALL English over Japanese") << ""
                                                      << "en_US.UTF-8"
                                                      << "ja_JP.UTF-8"
                                                      << "ja_JP.UTF-8"
                                                      << "ja_JP"
                                                      << "en_US.UTF-8"
                                                      << "en";
        // Unlike in LANGUAGE, C is a real choice here: it ends the search and means English,
        // although every source ranked below it is Japanese.
        QTest::newRow("LC_ALL C means English") << ""
                                                << "C"
                                                << "ja_JP.UTF-8"
                                                << "ja_JP.UTF-8"
                                                << "ja_JP"
                                                << "C"
                                                << "en";
        QTest::newRow("LC_ALL POSIX means English") << ""
                                                    << "POSIX"
                                                    << ""
                                                    << "ja_JP.UTF-8"
                                                    << "ja_JP"
                                                    << "POSIX"
                                                    << "en";
        QTest::newRow("LC_MESSAGES before LANG") << ""
                                                 << ""
                                                 << "ja_JP.eucJP"
                                                 << "en_US.UTF-8"
                                                 << "en_US"
                                                 << "ja_JP.eucJP"
                                                 << "ja";
        // The encoding suffix makes no difference to this rule: C.UTF-8 is chosen and gives
        // English just as C does.
        QTest::newRow("LC_MESSAGES C means English") << ""
                                                     << ""
                                                     << "C.UTF-8"
                                                     << "ja_JP.UTF-8"
                                                     << "ja_JP"
                                                     << "C.UTF-8"
                                                     << "en";
        QTest::newRow("LANG alone") << ""
                                    << ""
                                    << ""
                                    << "ja_JP.UTF-8"
                                    << "en_US"
                                    << "ja_JP.UTF-8"
                                    << "ja";
        QTest::newRow("LANG C means English") << ""
                                              << ""
                                              << ""
                                              << "C"
                                              << "ja_JP"
                                              << "C"
                                              << "en";
        // The system locale counts only when all four variables are empty. Its name is then
        // returned unchanged.
        QTest::newRow("none set: the system locale") << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "ja_JP"
                                                     << "ja_JP"
                                                     << "ja";
        QTest::newRow("none set: English system locale") << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "en_US"
                                                         << "en_US"
                                                         << "en";
        // A language other than Japanese gives English. It does not pass the choice on to the
        // system locale, which is Japanese in this row.
        QTest::newRow("other language") << ""
                                        << ""
                                        << ""
                                        << "de_DE.UTF-8"
                                        << "ja_JP"
                                        << "de_DE.UTF-8"
                                        << "en";
    }
    void localeName()
    {
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, system);
        QFETCH(QString, localeName);
        QFETCH(QString, code);

        // A name that is not in this hash yields an empty string, the same answer as for a
        // variable listed as empty.
        const QHash<QByteArray, QString> variables = {
            {"LANGUAGE", language}, {"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}};
        // The lambda holds a reference to the hash, so it may be called only while this function
        // runs.
        const auto environment = [&variables](const char *name) { return variables.value(name); };
        const QString name = TUiLanguage::LocaleName(environment, system);
        // The name is compared before the code derived from it, so a failing row shows whether the
        // choice or the mapping went wrong.
        QCOMPARE(name, localeName);
        QCOMPARE(TUiLanguage::Code(name), code);
    }

    void isJapanese_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<bool>("japanese");
        // After the two letters the name may end or go on with an underscore, hyphen, dot or at
        // sign, and upper case is accepted too.
        for (const char *name :
             {"ja", "ja_JP", "ja_JP.UTF-8", "ja.UTF-8", "ja_JP.eucJP", "ja_JP@cjknarrow", "ja-JP", "JA_JP"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // A test for the prefix "ja" alone would wrongly accept "jam", and "j" is too short to
        // compare two letters. The empty name is labelled "empty" so that its row can be told
        // apart in the output.
        for (const char *name :
             {"jam", "jam_JM.UTF-8", "jv_ID", "j", "en_US.UTF-8", "de_DE", "zh_CN.UTF-8", "C", "POSIX", ""})
            QTest::newRow(*name ? name : "empty") << QString::fromLatin1(name) << false;
    }
    void isJapanese()
    {
        QFETCH(QString, localeName);
        QFETCH(bool, japanese);
        QCOMPARE(TUiLanguage::IsJapanese(localeName), japanese);
        QCOMPARE(TUiLanguage::Code(localeName), japanese ? QStringLiteral("ja") : QStringLiteral("en"));
    }

    // The overloads without arguments read the process environment, where a variable set
    // to an empty value counts as not set.
    void processEnvironment()
    {
        // This must stand before the first qputenv. A failed QCOMPARE returns from the function at
        // once, and the destructor still restores the variables then.
        TSavedVariables saved;
        qputenv("LANGUAGE", "");
        qunsetenv("LC_ALL");
        qputenv("LC_MESSAGES", "ja_JP.UTF-8");
        qputenv("LANG", "en_US.UTF-8");
        QCOMPARE(TUiLanguage::LocaleName(), QStringLiteral("ja_JP.UTF-8"));
        QVERIFY(TUiLanguage::IsJapanese());
        QCOMPARE(TUiLanguage::Code(), QStringLiteral("ja"));

        // LC_MESSAGES still names Japanese, so the result has to come from LANGUAGE. The change
        // must also show at once, so the name from the earlier calls may not be kept.
        qputenv("LANGUAGE", "en_GB:ja");
        QCOMPARE(TUiLanguage::LocaleName(), QStringLiteral("en_GB"));
        QVERIFY(!TUiLanguage::IsJapanese());
        QCOMPARE(TUiLanguage::Code(), QStringLiteral("en"));
    }

private:
    // Puts the locale variables back as they were.
    struct TSavedVariables
    {
        // The position in this array is also the position in values, so both loops have to go
        // through it in the same order.
        static constexpr const char *Names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        // No value means the variable was not set, while an empty byte array means it was set to
        // nothing. qgetenv alone gives an empty result for both, hence the separate query in the
        // constructor.
        QList<std::optional<QByteArray>> values;

        TSavedVariables()
        {
            for (const char *name : Names)
                values.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        }
        ~TSavedVariables()
        {
            // A variable that did not exist before is removed again; putting back an empty value
            // instead would leave it set.
            for (int i = 0; i < values.size(); ++i) {
                if (values.at(i))
                    qputenv(Names[i], *values.at(i));
                else
                    qunsetenv(Names[i]);
            }
        }
    };
};

// The functions under test work without an application object, so none is created.
QTEST_APPLESS_MAIN(TestUiLanguage)
#include "test_ui_language.moc"
