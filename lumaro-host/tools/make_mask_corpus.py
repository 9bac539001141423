#!/usr/bin/env python3
"""Writes the synthetic corpus the masking test reads.

documents.jsonl: 1,000 made-up Korean office documents (letters, forms,
tables), each with personal identifiers of every kind planted in varied
spellings and positions, one JSON object per line:
  {"text": "...", "planted": [{"kind": "전화번호", "value": "010-1234-5678"}, ...]}
prose.txt: ordinary Korean prose without identifiers, full of the numbers
office text does hold (dates, amounts, document numbers, times, rates).

Every value is made up; the seed makes the output the same on every run:
  python3 lumaro-host/tools/make_mask_corpus.py lumaro-host/tests/fixtures/mask
"""
import json
import random
import sys
from datetime import date, timedelta
from pathlib import Path

SEED = 20261213
NAMES = ["김민준", "이서연", "박지훈", "최수아", "정도윤", "강하은", "조예준", "윤지우", "장서준", "임하린"]
BANKS = ["국민은행", "신한은행", "우리은행", "하나은행", "농협", "기업은행", "카카오뱅크", "새마을금고", "우체국", "신협"]
DOMAINS = ["example.com", "mail.go.kr", "korea.kr", "sample.co.kr", "test.org"]
AREAS = ["031", "032", "033", "041", "042", "043", "044", "051", "052", "053", "054", "055", "061", "062", "063", "064"]
MINISTRIES = ["행정안전부", "교육부", "기획재정부", "보건복지부", "국토교통부", "환경부", "총무과", "기획예산과"]


def digits(r, n):
    return "".join(r.choice("0123456789") for _ in range(n))


def birth(r):
    d = date(1930, 1, 1) + timedelta(days=r.randrange(0, 365 * 95))
    return d


def registration(r, foreigner):
    d = birth(r)
    if d.year < 2000:
        g = r.choice([5, 6]) if foreigner else r.choice([1, 2])
    else:
        g = r.choice([7, 8]) if foreigner else r.choice([3, 4])
    front = d.strftime("%y%m%d")
    back = str(g) + digits(r, 6)
    return front + ("-" if r.random() < 0.8 else "") + back


def phone(r):
    k = r.randrange(9)
    mid4, last = digits(r, 4), digits(r, 4)
    if k == 0:
        return f"010-{mid4}-{last}"
    if k == 1:
        return f"010{mid4}{last}"
    if k == 2:
        return f"010 {mid4} {last}"
    if k == 3:
        return f"010.{mid4}.{last}"
    if k == 4:
        return f"02-{digits(r, r.choice([3, 4]))}-{last}"
    if k == 5:
        return f"{r.choice(AREAS)}-{digits(r, r.choice([3, 4]))}-{last}"
    if k == 6:
        return f"+82 10-{mid4}-{last}"
    if k == 7:
        return f"+82-10-{mid4}-{last}"
    return f"+8210{mid4}{last}"


def luhn_complete(body):
    total = 0
    for i, c in enumerate(reversed(body)):
        v = int(c)
        if i % 2 == 0:
            v *= 2
            v -= 9 if v > 9 else 0
        total += v
    return body + str((10 - total % 10) % 10)


def card(r):
    if r.random() < 0.15:
        n = luhn_complete("3" + r.choice("47") + digits(r, 12))
        return f"{n[:4]}-{n[4:10]}-{n[10:]}"
    n = luhn_complete(r.choice("45569") + digits(r, 14))
    sep = r.choice(["-", " ", ""])
    return sep.join([n[0:4], n[4:8], n[8:12], n[12:16]])


def account(r):
    shape = r.choice([(3, 2, 6), (3, 3, 6), (4, 2, 7), (3, 6, 2, 3), (6, 2, 6), (12,), (13,)])
    return "-".join(digits(r, n) for n in shape)


def email(r):
    local = r.choice(["hong", "kim.minjun", "seoyeon_lee", "park+work", "admin01", "j.choi"]) + str(r.randrange(100))
    return f"{local}@{r.choice(DOMAINS)}"


def passport(r):
    if r.random() < 0.5:
        return r.choice("MSROD") + digits(r, 8)
    return r.choice("MSROD") + digits(r, 3) + r.choice("ABCDEFGHJK") + digits(r, 4)


def license_number(r):
    return f"{r.randint(11, 28)}-{digits(r, 2)}-{digits(r, 6)}-{digits(r, 2)}"


def business(r):
    while True:
        d = digits(r, 9)
        w = [1, 3, 7, 1, 3, 7, 1, 3, 5]
        s = sum(int(a) * b for a, b in zip(d, w)) + int(d[8]) * 5 // 10
        n = d + str((10 - s % 10) % 10)
        return f"{n[:3]}-{n[3:5]}-{n[5:]}"


def look_alikes(r):
    """Numbers an ordinary document holds; none may be masked."""
    d = date(2020, 1, 1) + timedelta(days=r.randrange(0, 2000))
    choices = [
        f"{d.isoformat()}",
        f"{d.year}. {d.month}. {d.day}.",
        f"{d.year}.{d.month:02d}.{d.day:02d}",
        f"{d.year}년 {d.month}월 {d.day}일",
        f"{r.randint(1, 999):,}{r.randint(0, 999):03d},{r.randint(0, 999):03d}원",
        f"{r.randint(1000, 99999999):,}원",
        f"{r.choice(MINISTRIES)}-{r.randint(100, 9999)}",
        f"제{d.year}-{r.randint(1, 999)}호",
        f"{r.randint(1, 99)}.{r.randint(0, 9)}%",
        f"오전 {r.randint(9, 11)}:{r.randint(0, 59):02d}",
        f"우편번호 {r.randint(10000, 63999)}",
        f"내선 {r.randint(1000, 9999)}",
        f"{d.year - 3}~{d.year}년",
        f"제{r.randint(1, 120)}조 제{r.randint(1, 9)}항",
        f"{r.randint(2, 500)}명",
    ]
    return r.choice(choices)


TEMPLATES = {
    "주민등록번호": ["주민등록번호: {v}", "{name}({v})", "| 주민번호 | {v} |", "생년월일 및 번호 {v} 확인함"],
    "외국인등록번호": ["외국인등록번호 {v}", "등록번호({v})를 첨부함", "| 외국인 | {v} |"],
    "전화번호": ["연락처: {v}", "문의 {v}로 연락 바람", "{v}", "(담당 {name}, {v})", "| 전화 | {v} |", "휴대전화{v}"],
    "카드번호": ["카드번호 {v}", "법인카드({v}) 사용분", "| 카드 | {v} |"],
    "계좌번호": ["{bank} {v} (예금주 {name})", "입금 계좌: {bank} {v}", "| {bank} | {v} | 계좌 |", "환불 계좌 {v}"],
    "이메일": ["전자우편: {v}", "<{v}>", "{v}로 회신", "메일({v})"],
    "여권번호": ["여권번호 {v}", "여권({v}) 사본", "| 여권 | {v} |"],
    "운전면허번호": ["운전면허번호 {v}", "면허({v}) 확인", "| 면허 | {v} |"],
    "사업자등록번호": ["사업자등록번호 {v}", "({v}) 업체", "| 사업자 | {v} |"],
}
MAKERS = {
    "주민등록번호": lambda r: registration(r, False),
    "외국인등록번호": lambda r: registration(r, True),
    "전화번호": phone,
    "카드번호": card,
    "계좌번호": account,
    "이메일": email,
    "여권번호": passport,
    "운전면허번호": license_number,
    "사업자등록번호": business,
}
PROSE = [
    "{x} 기준으로 사업 추진 현황을 점검하였음.",
    "관련 예산은 {x}이며 집행률은 {y} 수준임.",
    "회의는 {x}에 본관 2층 회의실에서 개최함.",
    "붙임 문서({x})를 참고하여 주시기 바랍니다.",
    "{x} 공고에 따라 신청서를 접수함.",
    "대상 인원은 {x}이고 {y}까지 결과를 통보함.",
    "시행령 {x}에 근거하여 처리함.",
    "문의 사항은 민원실({x})로 하시기 바랍니다.",
    "지난해 대비 {x} 증가하였으며 추가 검토가 필요함.",
]


def document(r):
    lines = [f"수신 {r.choice(MINISTRIES)} 장", f"제목 {r.choice(['개인정보 제공 동의', '계약 체결', '환급 신청', '출장 결과 보고'])}"]
    planted = []
    kinds = list(MAKERS)
    r.shuffle(kinds)
    for kind in kinds + r.sample(list(MAKERS), 3):
        v = MAKERS[kind](r)
        line = r.choice(TEMPLATES[kind]).format(v=v, name=r.choice(NAMES), bank=r.choice(BANKS))
        if kind == "계좌번호" and not any(w in line for w in ["은행", "계좌", "농협", "뱅크", "금고", "우체국", "신협", "예금"]):
            line = "계좌 " + line
        planted.append({"kind": kind, "value": v})
        lines.append(line)
        if r.random() < 0.7:
            lines.append(r.choice(PROSE).format(x=look_alikes(r), y=look_alikes(r)))
    r.shuffle(lines[2:])
    return {"text": "\n".join(lines), "planted": planted}


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    r = random.Random(SEED)
    with open(out / "documents.jsonl", "w", encoding="utf-8", newline="\n") as f:
        for _ in range(1000):
            f.write(json.dumps(document(r), ensure_ascii=False) + "\n")
    prose = []
    while sum(len(p) for p in prose) < 120000:
        prose.append(r.choice(PROSE).format(x=look_alikes(r), y=look_alikes(r)))
    with open(out / "prose.txt", "w", encoding="utf-8", newline="\n") as f:
        for i in range(0, len(prose), 6):
            f.write(" ".join(prose[i:i + 6]) + "\n")


if __name__ == "__main__":
    main()
