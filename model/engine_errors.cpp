#include "model/engine_errors.h"

namespace kz {

bool isSilentEngineError(std::int32_t code) {
    return code == 3074 || code == 3075 || code == 3097 || code == 3112 || code == 3188;
}

unsigned engineErrorTextId(std::int32_t code) {
    if (isSilentEngineError(code)) return 0;
    switch (code) {
    case 1: return 1427;
    case 3073: return 1451;
    case 3076: return 1466;
    case 3082: return 1447;
    case 3090: return 1454;
    case 3091: return 1459;
    case 3092: return 1461;
    case 3093: return 1458;
    case 3094: return 754;
    case 3095: return 1457;
    case 3096: return 1456;
    case 3098: return 1460;
    case 3106: return 1449;
    case 3107: return 1448;
    case 3108: return 1450;
    case 3110: return 1465;
    case 3113: return 1470;
    case 3114: return 1471;
    case 3115: return 606;
    case 3117: return 1430;
    case 3118: return 1455;
    case 3121: return 619;
    case 3123: return 1463;
    case 3124: return 1476;
    case 3126: return 1478;
    case 3169: return 1452;
    case 3170: return 1453;
    case 3172: return 1467;
    case 3173: return 1429;
    case 3174: return 1467;
    case 3175: return 1468;
    case 3176: return 1464;
    case 3177: return 1428;
    case 3178: return 1469;
    case 3185: return 1437;
    case 3186: return 1442;
    case 3187: return 1433;
    case 3189: return 1462;
    case 3190: return 1444;
    case 3191: return 1436;
    case 3192: return 681;
    case 3193: return 1434;
    case 3194: return 1431;
    case 3195: return 923;
    case 3196: return 924;
    case 3197: return 1432;
    case 3198: return 682;
    case 3199: return 682;
    case 3200: return 1441;
    case 3201: return 1445;
    case 3202: return 1446;
    case 3217: return 1472;
    case 3218: return 1473;
    case 3219: return 1474;
    case 3220: return 1475;
    default: return 1509;
    }
}

}  // namespace kz
