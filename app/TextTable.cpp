#include "app/TextTable.h"

#include <map>

// English block. The Chinese blocks (2000s, 3000s) translate it id for id.
namespace {

const std::map<int, const char*>& table()
{
    static const std::map<int, const char*> t = {
        {1002, "File not found"},
        {1003, "Play wave file"},
        {1004, "Parlowin(Phone Recorder)"},
        {1005, "Last Fiftty Record"},
        {1006, "Status"},
        {1009, "Setup"},
        {1010, "View Log"},
        {1011, "Backup"},
        {1013, "Help"},
        {1014, "Exit"},
        {1015, "Play"},
        {1016, "Stop"},
        {1017, "Browse"},
        {1019, "Compatibility problem with your modem and TAPI(Windows),please contact your modem provider"},
        {1021, "Line0 is ready"},
        {1022, "Can not initialize callback message of line0"},
        {1023, "Please do not answer the call when it comes the first time"},
        {1025, "Line1 is ready"},
        {1026, "Can not initialize callback message of line1"},
        {1028, "Line2 is ready"},
        {1029, "Can not initialize callback message of line2"},
        {1031, "Line3 is ready"},
        {1032, "Can not initialize callback message of line3"},
        {1033, "End of Recording"},
        {1034, "Backup Sound Files"},
        {1035, "Select Target Path"},
        {1036, "Delete Source File"},
        {1037, "Ok"},
        {1038, "Cancel"},
        {1039, "Record"},
        {1046, "View Log Files"},
        {1047, "Exit"},
        {1048, "Print"},
        {1049, "Please Select Log File"},
        {1050, "Agree"},
        {1051, "Note:"},
        {1052, "    1、There must be a VOICE MODEM installed in your computer"},
        {1053, "    2、You must connect your telephone with the modem parallel to the telephone line but not directly to the jack on the back of modem"},
        {1054, "PARLOWIN is a software that can record your phone calls to a wave file on your harddisk.We recommend that you inform the other party or parties to your phonecall that you are recording their conversation.  In some states and countries, you are required to do this by law."},
        {1055, "Browse Wave File"},
        {1056, "Name:"},
        {1057, "Length:"},
        {1058, "Please Be Sure That The Connection Between Your Microphone and Sound Card Is Well"},
        {1059, "You need to ensure that you use Parlowin in a legal and ethical manner. We will not be held responsible for any action or inaction on your part which leads to or causes you to break the law. If you do not agree this, please click the 'Exit' button "},
        {1060, "Start Recording"},
        {1061, "Checking Line Options,Please Do Not Answer The Call This Time"},
        {1062, "Check Completed,Automatic Shutdown Will Be In 3 Seconds"},
        {1063, "Disconnected"},
        {1064, "Calling 01"},
        {1065, "Calling 02"},
        {1066, "Calling 03"},
        {1067, "Calling 04"},
        {1068, "Line Selection"},
        {1069, "Which line do you want to record your phone calls,support 4 lines most"},
        {1070, "No Line"},
        {1071, "Stop reording timer (when the call is longer then the timer,it will be stop recording,default is 180 seconds)："},
        {1072, "If no one answers this call it will be answered by Parlowin after the rings count below"},
        {1073, "Rec Greeting"},
        {1074, "Where you want your wave files be stored"},
        {1075, "Calling sub operators"},
        {1076, "If the caller enter the number on the telephone pad '1' after the greeting plays,the Parlowin will play the corresponding wave files through the sound card."},
        {1077, "Save"},
        {1078, "Please select line"},
        {1079, "Please set the stop recording timer"},
        {1080, "Please select the path of your wave files"},
        {1081, "             Setting is complete,please reload Parlowin            "},
        {1082, "Invalid type of line"},
        {1083, "Dial"},
        {1084, "Drop Call"},
        {1085, "Please Drop The Call First"},
        {1086, "Browse With Explorer"},
        {1087, "Confirm Copy ？"},
        {1088, "Confirm Copy And Delete Source Files ？"},
        {1089, "Ring Rules"},
        {1090, "PhoneBook"},
        {1091, "Add"},
        {1092, "Delete"},
        {1093, "Select"},
        {1094, "DialOut"},
        {1095, "Records"},
        {1096, "PhoneCalls"},
        {1097, "Last Calls Made"},
        {1098, "Last Calls Received"},
        {1099, "This program is protected by copyright law. Copying, resale, reverse engineering or disassembly of the program without written permission is prohibited."},
        {1100, "Unread Record"},
        {1102, "Popup CallerId Window"},
        {1103, "Minimize On Start"},
    };
    return t;
}

} // namespace

const char* TextTable::Entry(int fullId)
{
    const auto& t = table();
    auto it = t.find(fullId);
    return it == t.end() ? nullptr : it->second;
}

QString TextTable::LoadText(int id) const
{
    if (const char* s = Entry(id + m_languageBase))
        return QString::fromUtf8(s);
    if (const char* s = Entry(id))
        return QString::fromUtf8(s);
    return {};
}
