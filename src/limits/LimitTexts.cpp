#include "limits/LimitTexts.h"

#include "limits/PowerValue.h"
#include "text/GbkCodec.h"

namespace limits {
namespace {

LimitTexts English() {
    LimitTexts t;
    t.pass = QStringLiteral("Pass");
    t.fail = QStringLiteral("Fail");
    t.noLimit = QStringLiteral("No limit for this wavelength");
    t.noValue = QStringLiteral("No value");
    t.tipJudged = QStringLiteral("%1: %2 nm, %3 to %4 dBm (%5)");
    t.tipNoValue = QStringLiteral("No value: the power is not a number (%1 nm, %2 to %3 dBm, %4)");
    t.tipNoLimit = QStringLiteral("No limit for this wavelength (%1)");
    t.status = QStringLiteral("%1: %2 pass, %3 fail, %4 no limit, %5 no value");
    t.summaryTitle = QStringLiteral("Pass/fail limits: %1");
    t.lineJudged = QStringLiteral("%1 (%2 to %3 dBm): %4 pass, %5 fail, %6 no value");
    t.lineNoLimit = QStringLiteral("%1: %2 rows, no limit for this wavelength");
    t.totalLine = QStringLiteral("Total: %1 pass, %2 fail, %3 no limit, %4 no value");
    t.failedRows = QStringLiteral("Failed rows (No.)");
    t.noValueRows = QStringLiteral("Rows without a value (No.)");
    t.none = QStringLiteral("none");
    t.noWavelengthShown = QStringLiteral("(no wavelength)");
    t.profileLabel = QStringLiteral("Profile");
    t.colWavelength = QStringLiteral("Wavelength (nm)");
    t.colLowest = QStringLiteral("Lowest (dBm)");
    t.colHighest = QStringLiteral("Highest (dBm)");
    t.colRows = QStringLiteral("Rows");
    t.total = QStringLiteral("Total");
    t.dialogTitle = QStringLiteral("Pass/fail limits");
    t.inUse = QStringLiteral("Profile in use:");
    t.noProfile = QStringLiteral("None (no pass/fail marks)");
    t.builtInMark = QStringLiteral("%1 (built-in)");
    t.profiles = QStringLiteral("Profiles");
    t.newProfile = QStringLiteral("New");
    t.copyProfile = QStringLiteral("Copy");
    t.deleteProfile = QStringLiteral("Delete");
    t.name = QStringLiteral("Name:");
    t.addWavelength = QStringLiteral("Add wavelength");
    t.removeWavelength = QStringLiteral("Remove wavelength");
    t.saveProfile = QStringLiteral("Save profile");
    t.ok = QStringLiteral("OK");
    t.cancel = QStringLiteral("Cancel");
    t.copyOf = QStringLiteral("Copy of %1");
    t.newName = QStringLiteral("New profile");
    t.askDelete = QStringLiteral("Delete the profile \"%1\"?");
    t.builtInReadOnly =
        QStringLiteral("Built-in profiles cannot be changed; copy one to make your own.");
    t.messageCaption = QStringLiteral("Pass/fail limits");
    t.storeFailed = QStringLiteral("The profiles could not be stored: %1");
    t.emptyName = QStringLiteral("Please give the profile a name.");
    t.builtInName = QStringLiteral("A built-in profile has this name; please choose another.");
    t.duplicateName = QStringLiteral("Another profile has this name; please choose another.");
    t.noWavelength = QStringLiteral("Please add at least one wavelength.");
    t.badWavelength =
        QStringLiteral("Row %1: the wavelength must be a positive whole number of nanometres.");
    t.duplicateWavelength = QStringLiteral("Row %1: this wavelength is already in the profile.");
    t.badBound = QStringLiteral("Row %1: the lowest and highest power must be numbers in dBm.");
    t.lowestAboveHighest =
        QStringLiteral("Row %1: the lowest power must not be above the highest.");
    return t;
}

LimitTexts Chinese() {
    LimitTexts t;
    t.pass = QStringLiteral("合格");
    t.fail = QStringLiteral("不合格");
    t.noLimit = QStringLiteral("该波长无门限");
    t.noValue = QStringLiteral("无数值");
    t.tipJudged = QStringLiteral("%1: %2 nm, %3 至 %4 dBm (%5)");
    t.tipNoValue = QStringLiteral("无数值: 对数功率不是数字 (%1 nm, %2 至 %3 dBm, %4)");
    t.tipNoLimit = QStringLiteral("该波长无门限 (%1)");
    t.status = QStringLiteral("%1: 合格 %2, 不合格 %3, 无门限 %4, 无数值 %5");
    t.summaryTitle = QStringLiteral("合格判定门限: %1");
    t.lineJudged = QStringLiteral("%1 (%2 至 %3 dBm): 合格 %4, 不合格 %5, 无数值 %6");
    t.lineNoLimit = QStringLiteral("%1: %2 条, 该波长无门限");
    t.totalLine = QStringLiteral("合计: 合格 %1, 不合格 %2, 无门限 %3, 无数值 %4");
    t.failedRows = QStringLiteral("不合格记录 (序号)");
    t.noValueRows = QStringLiteral("无数值记录 (序号)");
    t.none = QStringLiteral("无");
    t.noWavelengthShown = QStringLiteral("(无波长)");
    t.profileLabel = QStringLiteral("门限方案");
    t.colWavelength = QStringLiteral("波长 (nm)");
    t.colLowest = QStringLiteral("下限 (dBm)");
    t.colHighest = QStringLiteral("上限 (dBm)");
    t.colRows = QStringLiteral("记录数");
    t.total = QStringLiteral("合计");
    t.dialogTitle = QStringLiteral("合格判定门限");
    t.inUse = QStringLiteral("使用的门限方案:");
    t.noProfile = QStringLiteral("无 (不做合格判定)");
    t.builtInMark = QStringLiteral("%1 (内置)");
    t.profiles = QStringLiteral("门限方案");
    t.newProfile = QStringLiteral("新建");
    t.copyProfile = QStringLiteral("复制");
    t.deleteProfile = QStringLiteral("删除");
    t.name = QStringLiteral("名称:");
    t.addWavelength = QStringLiteral("添加波长");
    t.removeWavelength = QStringLiteral("删除波长");
    t.saveProfile = QStringLiteral("保存方案");
    t.ok = QStringLiteral("确定");
    t.cancel = QStringLiteral("取消");
    t.copyOf = QStringLiteral("%1 副本");
    t.newName = QStringLiteral("新方案");
    t.askDelete = QStringLiteral("删除门限方案\"%1\"?");
    t.builtInReadOnly = QStringLiteral("内置方案不能修改, 请复制后再编辑。");
    t.messageCaption = QStringLiteral("合格判定门限");
    t.storeFailed = QStringLiteral("无法保存门限方案: %1");
    t.emptyName = QStringLiteral("请输入方案名称。");
    t.builtInName = QStringLiteral("已有同名的内置方案, 请换一个名称。");
    t.duplicateName = QStringLiteral("已有同名的方案, 请换一个名称。");
    t.noWavelength = QStringLiteral("请至少添加一个波长。");
    t.badWavelength = QStringLiteral("第 %1 行: 波长必须是正整数 (nm)。");
    t.duplicateWavelength = QStringLiteral("第 %1 行: 该波长已在方案中。");
    t.badBound = QStringLiteral("第 %1 行: 下限和上限必须是数字 (dBm)。");
    t.lowestAboveHighest = QStringLiteral("第 %1 行: 下限不能高于上限。");
    return t;
}

// A wavelength of the summary as shown: "1490 nm", or the cell's text when it is not a number.
QString WavelengthShown(const LimitTexts& texts, const QByteArray& wavelength) {
    if (ParseWavelengthNm(wavelength))
        return QString::fromLatin1(wavelength) + QStringLiteral(" nm");
    if (wavelength.isEmpty())
        return texts.noWavelengthShown;
    return gbk::ToUnicode(wavelength);
}

QString JoinRows(const LimitTexts& texts, const QList<QByteArray>& rows) {
    if (rows.isEmpty())
        return texts.none;
    QStringList names;
    names.reserve(rows.size());
    for (const QByteArray& r : rows)
        names.append(gbk::ToUnicode(r));
    return names.join(QStringLiteral(", "));
}

} // namespace

LimitTexts LoadLimitTexts(UiLanguage language) {
    return IsChinese(language) ? Chinese() : English();
}

QString FormatDbm(double dbm) {
    QString text = QString::number(dbm, 'f', 6);
    // Trailing zeros go, down to two decimals.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    qsizetype end = text.size();
    while (end > point + 3 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    text.truncate(end);
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

QString VerdictText(const LimitTexts& texts, Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return texts.pass;
    case Verdict::Fail:
        return texts.fail;
    case Verdict::NoLimit:
        return texts.noLimit;
    case Verdict::NoValue:
        return texts.noValue;
    }
    return {};
}

QString VerdictToolTip(const LimitTexts& texts, const QString& profileName, Verdict verdict,
                       const std::optional<WavelengthLimit>& limit) {
    if (verdict == Verdict::NoLimit || !limit)
        return texts.tipNoLimit.arg(profileName);
    const QString nm = QString::number(limit->wavelengthNm);
    const QString low = FormatDbm(limit->lowestDbm);
    const QString high = FormatDbm(limit->highestDbm);
    if (verdict == Verdict::NoValue)
        return texts.tipNoValue.arg(nm, low, high, profileName);
    return texts.tipJudged.arg(VerdictText(texts, verdict), nm, low, high, profileName);
}

QString StatusText(const LimitTexts& texts, const QString& profileName,
                   const VerdictCounts& counts) {
    return texts.status.arg(profileName, QString::number(counts.pass), QString::number(counts.fail),
                            QString::number(counts.noLimit), QString::number(counts.noValue));
}

QStringList SummaryLines(const LimitTexts& texts, const LimitSummary& summary) {
    QStringList lines;
    lines.append(texts.summaryTitle.arg(summary.profileName));
    for (const WavelengthTally& t : summary.wavelengths) {
        const QString wl = WavelengthShown(texts, t.wavelength);
        if (t.limit) {
            lines.append(texts.lineJudged.arg(
                wl, FormatDbm(t.limit->lowestDbm), FormatDbm(t.limit->highestDbm),
                QString::number(t.counts.pass), QString::number(t.counts.fail),
                QString::number(t.counts.noValue)));
        } else {
            lines.append(texts.lineNoLimit.arg(wl, QString::number(t.counts.Total())));
        }
    }
    const VerdictCounts& c = summary.totals;
    lines.append(texts.totalLine.arg(QString::number(c.pass), QString::number(c.fail),
                                     QString::number(c.noLimit), QString::number(c.noValue)));
    const QString list = QStringLiteral("%1: %2");
    lines.append(list.arg(texts.failedRows, JoinRows(texts, summary.failedRows)));
    if (!summary.noValueRows.isEmpty())
        lines.append(list.arg(texts.noValueRows, JoinRows(texts, summary.noValueRows)));
    return lines;
}

QString ProblemText(const LimitTexts& texts, ProfileProblem problem, int limitIndex) {
    const QString row = QString::number(limitIndex + 1);
    switch (problem) {
    case ProfileProblem::None:
        return {};
    case ProfileProblem::EmptyName:
        return texts.emptyName;
    case ProfileProblem::BuiltInName:
        return texts.builtInName;
    case ProfileProblem::DuplicateName:
        return texts.duplicateName;
    case ProfileProblem::NoWavelength:
        return texts.noWavelength;
    case ProfileProblem::BadWavelength:
        return texts.badWavelength.arg(row);
    case ProfileProblem::DuplicateWavelength:
        return texts.duplicateWavelength.arg(row);
    case ProfileProblem::BadBound:
        return texts.badBound.arg(row);
    case ProfileProblem::LowestAboveHighest:
        return texts.lowestAboveHighest.arg(row);
    }
    return {};
}

} // namespace limits
