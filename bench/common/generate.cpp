/*
 * Builds benchmark data: each empty code table gets a few names, then n records of 科研成果 are drawn
 * from fixed word lists by one seeded generator, with optional noise PNG photos. GenerateRecords
 * opens the register through Schema::CheckDatabase and fills the code tables in one transaction.
 * It then makes four photos with MakePhoto and adds the records in transactions of 2000. Pick and
 * RandomDate draw from the caller's generator, so the order of the draws fixes every value that
 * follows.
 */
#include "generate.h"

#include "engine.h"
#include "schema.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QStringList>

#include <cmath>
#include <random>

namespace {

// FillCodes and Pick use the same lists, so every code a record takes is a name that FillCodes
// wrote, unless the table already held rows.
const QStringList kProjectKinds = {"国家级", "省部级", "局级", "厂级", "院级"};
const QStringList kResultKinds = {"科技进步", "技术革新", "合理化建议", "管理创新", "技术发明"};
const QStringList kLevels = {"特等奖", "一等奖", "二等奖", "三等奖", "鼓励奖"};
const QStringList kDepartments = {"总公司", "管理局", "采油厂", "科技处", "省科委"};
const QStringList kAppraisers = {"管理局科技处", "省科学技术委员会", "总公司科技局", "石油大学",
                                 "勘探开发研究院"};

const QStringList kTopics = {"高含水油田", "低渗透油藏", "稠油热采", "三次采油",   "注水井",
                             "抽油机井",   "油气集输",   "钻井液",   "聚合物驱",   "套管损坏井",
                             "螺杆泵",     "压裂酸化",   "电泵井",   "天然气处理", "污水回注",
                             "测井解释",   "地面工程",   "井下作业", "防砂工艺",   "节能降耗"};
const QStringList kActions = {"技术研究", "工艺优化", "配套技术",   "应用研究", "试验与推广",
                              "综合治理", "监测系统", "自动化改造", "评价方法", "新工艺开发"};
const QStringList kSurnames = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄",
                               "周", "吴", "徐", "孙", "马", "朱", "胡"};
const QStringList kGiven = {"建国", "志强", "海燕", "立新", "文华", "明",   "丽",  "伟",
                            "军",   "红梅", "国庆", "玉兰", "德胜", "晓东", "春生"};
const QStringList kSentences = {
    "本项目针对油田开发后期含水上升快、产量递减大的问题，开展了系统的室内实验与现场试验。",
    "通过优化注采参数和完善井网，区块综合含水下降了三个百分点，累计增油两万余吨。",
    "研制的新型工具结构简单、操作方便，在全厂推广应用一百余井次，效果显著。",
    "建立了适合本油田特点的评价方法和技术标准，为同类油藏的开发提供了借鉴。",
    "项目实施以来节约生产成本四百余万元，取得了良好的经济效益和社会效益。",
    "该成果经专家鉴定达到国内领先水平，具有广阔的推广应用前景。"};

QString Pick(const QStringList& list, std::mt19937& rng) { return list[rng() % list.size()]; }

// span counts the days from 1 January of fromYear to 31 December of toYear, and the modulo by span
// + 1 makes both ends reachable: for 1990 to 2005, span is 5843, so offsets run 0..5843.
QDate RandomDate(std::mt19937& rng, int fromYear, int toYear) {
    const QDate from(fromYear, 1, 1);
    const int span = from.daysTo(QDate(toYear, 12, 31));
    return from.addDays(rng() % (span + 1));
}

// Field 0 gets the 1-based position as text and field 1 gets the name. A table that already has
// any record is left as it is, so a repeated run adds no duplicates.
void FillCodes(const std::shared_ptr<Database>& db, const QString& table, const QStringList& names) {
    auto rs = db->OpenRecordset(table);
    if (rs->RecordCount() > 0) return;
    int i = 0;
    for (const QString& n : names) {
        rs->AddNew();
        rs->Fields(0).SetValue(QString::number(++i));
        rs->Fields(1).SetValue(n);
        rs->Update();
    }
}

}  // namespace

QByteArray MakePhoto(int bytes, int variant) {
    // Noise pixels do not compress, so a PNG of w*h*3 ≈ bytes comes out close to the size wanted.
    const int side = std::max(8, int(std::sqrt(std::max(64, bytes) / 3.2)));
    QImage img(side, side, QImage::Format_RGB888);
    std::mt19937 rng(1234u + unsigned(variant));
    for (int y = 0; y < side; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < side * 3; ++x) line[x] = uchar(rng());
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // A PNG already larger than bytes is returned as it is, not trimmed.
    if (png.size() < bytes)
        png.append(QByteArray(bytes - png.size(), '\0'));  // after IEND: ignored by readers
    return png;
}

void GenerateRecords(const QString& dataDir, int n, double photoShare, int photoBytes) {
    QDir().mkpath(dataDir);
    auto db = Schema::CheckDatabase(dataDir);
    if (!db) throw EngineError(EngineErr::CannotOpen, EngineErrorText(EngineErr::CannotOpen));

    db->BeginTrans();
    FillCodes(db, QStringLiteral("项目分类"), kProjectKinds);
    FillCodes(db, QStringLiteral("成果分类"), kResultKinds);
    FillCodes(db, QStringLiteral("奖励等级"), kLevels);
    FillCodes(db, QStringLiteral("奖励部门"), kDepartments);
    FillCodes(db, QStringLiteral("鉴定单位"), kAppraisers);
    db->CommitTrans();

    std::vector<QByteArray> photos;
    for (int v = 0; v < 4; ++v) photos.push_back(MakePhoto(photoBytes, v));

    // The seed is fixed, so the same arguments give the same rows. share draws from rng for every
    // record whatever photoShare is, so the names, codes and dates do not depend on photoShare.
    std::mt19937 rng(20031201u);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    auto rs = db->OpenRecordset(QStringLiteral("科研成果"));
    const int batch = 2000;
    db->BeginTrans();
    for (int i = 0; i < n; ++i) {
        rs->AddNew();
        QString name = Pick(kTopics, rng) + Pick(kActions, rng);
        if (rng() % 3 == 0) name += QStringLiteral("（第%1期）").arg(i % 9 + 1);
        rs->Fields(QStringLiteral("成果名称")).SetValue(name.left(30));
        rs->Fields(QStringLiteral("项目分类")).SetValue(Pick(kProjectKinds, rng));
        rs->Fields(QStringLiteral("成果分类")).SetValue(Pick(kResultKinds, rng));
        rs->Fields(QStringLiteral("奖励等级")).SetValue(Pick(kLevels, rng));
        rs->Fields(QStringLiteral("奖励部门")).SetValue(Pick(kDepartments, rng));
        const QDate start = RandomDate(rng, 1990, 2005);
        // Each date follows the one before: the end comes 180..1079 days after the start, the
        // appraisal 30..149 days after the end, and the award 60..359 days after the appraisal.
        const QDate end = start.addDays(180 + rng() % 900);
        const QDate appraised = end.addDays(30 + rng() % 120);
        const QDate awarded = appraised.addDays(60 + rng() % 300);
        rs->Fields(QStringLiteral("起始时间")).SetValue(start);
        rs->Fields(QStringLiteral("终止时间")).SetValue(end);
        rs->Fields(QStringLiteral("鉴定时间")).SetValue(appraised);
        rs->Fields(QStringLiteral("获奖时间")).SetValue(awarded);
        rs->Fields(QStringLiteral("奖金总额"))
            .SetValue(double((rng() % 500 + 5) * 100) + (rng() % 4 == 0 ? 0.5 : 0.0));
        rs->Fields(QStringLiteral("鉴定单位")).SetValue(Pick(kAppraisers, rng));
        QStringList people;
        const int count = 2 + rng() % 6;
        for (int k = 0; k < count; ++k) people << Pick(kSurnames, rng) + Pick(kGiven, rng);
        rs->Fields(QStringLiteral("项目人员")).SetValue(people.join(QStringLiteral("、")).left(50));
        QString summary;
        const int sentences = 2 + rng() % 4;
        for (int k = 0; k < sentences; ++k) summary += Pick(kSentences, rng);
        rs->Fields(QStringLiteral("成果简介")).SetValue(summary);
        if (share(rng) < photoShare)
            rs->Fields(QStringLiteral("成果照片")).SetValue(photos[i % photos.size()]);
        rs->Update();
        // The current transaction is committed every 2000 records and the next one opened. For n =
        // 5000 the commits fall after 2000 and 4000, and the final CommitTrans takes the last
        // 1000.
        if ((i + 1) % batch == 0) {
            db->CommitTrans();
            db->BeginTrans();
        }
    }
    db->CommitTrans();
}
