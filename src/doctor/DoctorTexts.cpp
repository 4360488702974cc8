#include "doctor/DoctorTexts.h"

namespace doctor {
namespace {

constexpr DoctorTexts kEnglish{
    .title = "Connection check",
    .checkAgain = "Check again",

    .userLine = "User: %1 (uid %2), groups of this login: %3",
    .devicesHeading = "Serial devices (%1):",
    .none = "none",
    .driver = "driver %1",
    .listSeparator = ", ",
    .doesNotExist = "does not exist",
    .ownerLine = "owner %1, group %2, mode %3",
    .mayOpen = "you may open it: yes",
    .mayNotOpenMode = "you may open it: no (you are in group \"%1\", but its mode lets the group "
                      "not read and write)",
    .mayNotOpenLogin = "you may open it: no (you joined group \"%1\"; a new login is needed)",
    .mayNotOpenGroup = "you may open it: no (you are not in group \"%1\")",
    .heldBy = "held by other programs: %1",
    .uninspected = "(the open files of %1 processes of other users could not be seen; run the "
                   "check with sudo to see them)",
    .serviceNotRunning = "%1: not running",
    .serviceRunning = "%1: running (%2)",
    .probeLine = "Probe of %1: %2",
    .probeCouldNotOpen = "could not open it (%1)",
    .probeAnswered = "the meter answered",
    .probeNoAnswer = "no answer",
    .process = "%1 (pid %2)",

    .statusOk = "[ ok ]",
    .statusProblem = "[FAIL]",
    .statusNotRun = "[ -- ]",
    .checkDevices = "Serial devices: %1 listed, %2 tried by the port search",
    .checkAccess = "Permission to open them",
    .checkHolders = "No other program holds them",
    .checkServices = "ModemManager and brltty leave them alone",
    .checkMeter = "Meter",
    .checkDetail = ": ",
    .oneProblem = "1 problem",
    .manyProblems = "%1 problems",
    .meterFoundOn = "found on %1",
    .meterNotProbed = "not probed (the check writes to no port unless asked to probe)",
    .uninspectedOne = "(the open files of 1 process of another user could not be seen; run the "
                      "check with sudo to see them)",

    .skippedOnBoard = "the port search skips it (an on-board port; name it to use it)",
    .skippedBeyondLimit = "the port search skips it (it tries the first 20 ports only; name it "
                          "to use it)",
    .peersLine = "the line's other end is held by %1 (the meter's side; nothing to end)",
    .linkTo = "a link to %1",
    .scanHeading = "Probe of the ports the search tries (%1):",
    .scanNothing = "the search has no port to try",
    .scanHeld = "not probed: held by %1",

    .noProblems = "No problems found.",
    .problemsHeading = "Problems found (%1):",
    .fixLabel = "   Fix: ",
    .fixIndent = "        ",

    .noDevices = "No serial device was found.",
    .noDevicesFix = "Plug in the meter's USB cable and switch the meter on, then run the check "
                    "again; if it still is not listed, see what the kernel says: sudo dmesg | tail",
    .missing = "%1 does not exist.",
    .missingFix = "Check the name (ls -l /dev/ttyUSB* /dev/ttyACM*), plug in the meter's cable "
                  "and switch the meter on.",
    .notSerial = "%1 is no serial device.",
    .notSerialFix = "Name the meter's serial device, for example /dev/ttyUSB0.",
    .noGroupMayUse = "You may not open %1: it belongs to %2:%3 with mode %4, which lets no group "
                     "of users read and write it.",
    .noGroupMayUseJoin = "and make sure you are in group \"%1\" (sudo usermod -aG %1 $USER, then "
                         "log out and log in again).",
    .newLoginNeeded =
        "You may not open %1 yet: you were added to group \"%2\" after this login began.",
    .newLoginNeededFix = "Log out and log in again (or run: newgrp %1).",
    .notInGroup = "You may not open %1: it belongs to group \"%2\" and you are not in that group.",
    .notInGroupFix = "sudo usermod -aG %1 $USER\nthen log out and log in again.",
    .modeLetsGroupNot = "You may not open %1 although you are in its group \"%2\" (mode %3).",
    .modeLetsGroupNotFix =
        "sudo chmod g+rw %1 (lasts until the device is plugged in again), or for good:",
    .ruleReplug = "then unplug the meter and plug it in again.",
    .held = "%1 is held by %2.",
    .heldByModemManagerFix = "Tell ModemManager to leave the adapter alone:",
    .heldFix = "Close that program, or end it: kill %1",
    .modemManager = "ModemManager is running (%1): it probes new USB serial adapters for about "
                    "10 s, keeps the port busy and sends AT commands to the meter.",
    .modemManagerFix = "If this machine uses no modem: sudo systemctl disable --now "
                       "ModemManager\notherwise add a udev rule with "
                       "ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the meter's adapter.",
    .modemManagerRulesFix = "Tell it to leave the adapters alone:",
    .modemManagerRulesOr =
        "or, if this machine uses no modem: sudo systemctl disable --now ModemManager",
    .brltty = "brltty is running (%1): it claims CH340 and CP210x USB serial adapters, and the "
              "meter's port vanishes.",
    .brlttyFix = "If no braille display is used here: sudo systemctl mask --now "
                 "brltty-udev.service brltty.service\n(or remove it: sudo apt remove brltty), "
                 "then plug the meter in again.",
    .probeNotOpened = "The probe could not open %1: %2.",
    .probeNotOpenedFix = "Mend the problems above for %1, then probe again.",
    .noAnswer = "No meter answered the probe on %1.",
    .noAnswerFix = "Switch the meter on, check that its cable sits in this port, and make sure "
                   "no other program talks to it.",
    .noCandidates = "The port search has no port to try: the only serial devices (%1) are "
                    "on-board ports, which it skips.",
    .noCandidatesFix =
        "Plug in the meter's USB cable and switch the meter on; if the meter sits "
        "on an on-board port, name it (pm3200-cli download --port %1, or the key \"ports\" "
        "in config.ini).",
    .mayNotOpenOwner = "you may open it: no (mode %2 lets only its owner %1 open it)",
};

// The fix label is nine columns wide on a terminal (a CJK character takes two).
constexpr DoctorTexts kChinese{
    .title = "连接检查",
    .checkAgain = "重新检查",

    .userLine = "用户：%1（uid %2），本次登录的用户组：%3",
    .devicesHeading = "串口设备（%1 个）：",
    .none = "无",
    .driver = "驱动 %1",
    .listSeparator = "，",
    .doesNotExist = "不存在",
    .ownerLine = "所有者 %1，用户组 %2，权限 %3",
    .mayOpen = "您可以打开它：是",
    .mayNotOpenMode = "您可以打开它：否（您在用户组“%1”中，但它的权限不允许该组读写）",
    .mayNotOpenLogin = "您可以打开它：否（您已加入用户组“%1”，需要重新登录）",
    .mayNotOpenGroup = "您可以打开它：否（您不在用户组“%1”中）",
    .heldBy = "被其他程序占用：%1",
    .uninspected = "（无法查看其他用户的 %1 个进程打开的文件；用 sudo 运行检查即可看到）",
    .serviceNotRunning = "%1：未运行",
    .serviceRunning = "%1：正在运行（%2）",
    .probeLine = "探测 %1：%2",
    .probeCouldNotOpen = "无法打开（%1）",
    .probeAnswered = "仪表已应答",
    .probeNoAnswer = "无应答",
    .process = "%1（进程号 %2）",

    .statusOk = "[正常]",
    .statusProblem = "[问题]",
    .statusNotRun = "[未查]",
    .checkDevices = "串口设备：列出 %1 个，端口搜索尝试其中 %2 个",
    .checkAccess = "打开它们的权限",
    .checkHolders = "没有其他程序占用它们",
    .checkServices = "ModemManager 和 brltty 不干扰它们",
    .checkMeter = "仪表",
    .checkDetail = "：",
    .oneProblem = "1 个问题",
    .manyProblems = "%1 个问题",
    .meterFoundOn = "在 %1 上找到",
    .meterNotProbed = "未探测（除非要求探测，检查不向任何端口写入）",
    .uninspectedOne = "（无法查看其他用户的 1 个进程打开的文件；用 sudo 运行检查即可看到）",

    .skippedOnBoard = "端口搜索跳过它（主板串口；指定它才会使用）",
    .skippedBeyondLimit = "端口搜索跳过它（只尝试前 20 个端口；指定它才会使用）",
    .peersLine = "线路的另一端由 %1 占用（仪表一侧，无需结束）",
    .linkTo = "指向 %1 的链接",
    .scanHeading = "探测端口搜索尝试的端口（%1 个）：",
    .scanNothing = "端口搜索没有可尝试的端口",
    .scanHeld = "未探测：被 %1 占用",

    .noProblems = "未发现问题。",
    .problemsHeading = "发现的问题（%1 个）：",
    .fixLabel = "   解决：",
    .fixIndent = "         ",

    .noDevices = "未找到串口设备。",
    .noDevicesFix = "请插好仪表的 USB 线并打开仪表，然后重新检查；如果仍未列出，请查看内核的"
                    "信息：sudo dmesg | tail",
    .missing = "%1 不存在。",
    .missingFix = "请检查设备名（ls -l /dev/ttyUSB* /dev/ttyACM*），插好仪表的连接线并打开仪表。",
    .notSerial = "%1 不是串口设备。",
    .notSerialFix = "请指定仪表的串口设备，例如 /dev/ttyUSB0。",
    .noGroupMayUse = "您无权打开 %1：它属于 %2:%3，权限为 %4，不允许任何用户组读写。",
    .noGroupMayUseJoin = "并确认您在用户组“%1”中（sudo usermod -aG %1 $USER，然后注销并重新"
                         "登录）。",
    .newLoginNeeded = "您暂时无法打开 %1：您是在本次登录开始之后才加入用户组“%2”的。",
    .newLoginNeededFix = "请注销并重新登录（或运行：newgrp %1）。",
    .notInGroup = "您无权打开 %1：它属于用户组“%2”，而您不在该组中。",
    .notInGroupFix = "sudo usermod -aG %1 $USER\n然后注销并重新登录。",
    .modeLetsGroupNot = "您在 %1 的用户组“%2”中，但仍无权打开它（权限 %3）。",
    .modeLetsGroupNotFix = "sudo chmod g+rw %1（重新插入设备后失效），或者永久解决：",
    .ruleReplug = "然后拔下仪表再重新插上。",
    .held = "%1 被 %2占用。", // %2 ends with a full-width parenthesis
    .heldByModemManagerFix = "让 ModemManager 不再使用该适配器：",
    .heldFix = "请关闭该程序，或者结束它：kill %1",
    .modemManager = "ModemManager 正在运行（%1）：它会对新接入的 USB 串口适配器探测约 10 秒，"
                    "期间占用端口并向仪表发送 AT 命令。",
    .modemManagerFix = "如果本机不使用调制解调器：sudo systemctl disable --now ModemManager\n"
                       "否则为仪表的适配器添加一条含 ENV{ID_MM_DEVICE_IGNORE}=\"1\" 的 udev 规则。",
    .modemManagerRulesFix = "让它不再使用这些适配器：",
    .modemManagerRulesOr =
        "或者，如果本机不使用调制解调器：sudo systemctl disable --now ModemManager",
    .brltty = "brltty 正在运行（%1）：它会占用 CH340 和 CP210x USB 串口适配器，仪表的端口随之"
              "消失。",
    .brlttyFix = "如果本机不使用盲文显示器：sudo systemctl mask --now brltty-udev.service "
                 "brltty.service\n（或者将它卸载：sudo apt remove brltty），然后重新插上仪表。",
    .probeNotOpened = "探测无法打开 %1：%2。",
    .probeNotOpenedFix = "请先解决上面列出的 %1 的问题，然后重新探测。",
    .noAnswer = "%1 上没有仪表应答探测。",
    .noAnswerFix = "请打开仪表，检查它的连接线是否插在这个端口上，并确认没有其他程序在使用它。",
    .noCandidates = "端口搜索没有可尝试的端口：仅有的串口设备（%1）都是主板串口，搜索会跳过它们。",
    .noCandidatesFix = "请插好仪表的 USB 线并打开仪表；如果仪表接在主板串口上，请指定它"
                       "（pm3200-cli download --port %1，或 config.ini 中的键 \"ports\"）。",
    .mayNotOpenOwner = "您可以打开它：否（权限 %2 只允许其所有者 %1 打开）",
};

} // namespace

const DoctorTexts& LoadDoctorTexts(UiLanguage language) {
    return IsChinese(language) ? kChinese : kEnglish;
}

} // namespace doctor
