#!/usr/bin/env python3
"""Data and traffic for the memory run, through the local back end's REST API.

  load.py BASE_URL LOG token           signs the owner in; prints the token
  load.py BASE_URL TOKEN images DIR    writes the twelve 640x480 photos
  load.py BASE_URL TOKEN menu DIR N    N dishes in 40 sections, two in three with a photo
  load.py BASE_URL TOKEN orders N      N orders spread over the last 6.9 days
  load.py BASE_URL TOKEN feed SECONDS  a new order every 20 s, a status change every 5 s

BASE_URL is the back end's root ("http://127.0.0.1:8765/"); LOG is its log,
where the one-time code is printed.
"""
import datetime
import json
import random
import struct
import sys
import time
import urllib.error
import urllib.request
import uuid
import zlib

SLUG = 'demo'
PHONE = '9876543210'


def request(base, method, path, token=None, body=None, raw=None, ctype='application/json'):
    data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
    headers = {}
    if token:
        headers['Authorization'] = 'Token ' + token
    if data is not None:
        headers['Content-Type'] = ctype
    req = urllib.request.Request(base + path, data=data, headers=headers, method=method)
    try:
        with urllib.request.urlopen(req, timeout=120) as r:
            text = r.read()
            return json.loads(text) if text else None
    except urllib.error.HTTPError as e:
        sys.exit('%s %s: %d %s' % (method, path, e.code, e.read()[:300]))


def api(base, token, method, path, body=None, **kw):
    return request(base, method, SLUG + '/api/' + path, token, body, **kw)


def sign_in(base, log):
    sent = request(base, 'POST', '_/api/organizations/send_otp/', body={'phone_number': PHONE})
    code = None
    for _ in range(100):
        for line in open(log, encoding='utf-8', errors='replace'):
            if 'One-time code for %s:' % PHONE in line:
                code = line.rsplit(':', 1)[1].strip()
        if code:
            break
        time.sleep(0.1)
    verified = request(base, 'POST', '_/api/organizations/verify_otp/',
                       body={'phone_number': PHONE, 'otp_code': code, 'nonce': sent['nonce']})
    login = request(base, 'POST', '_/api/organizations/login/',
                    body={'phone_number': PHONE, 'nonce': verified['nonce'], 'organization_id': 1})
    print(login['token'])


def png(width, height, seed):
    rows = b''.join(b'\0' + b''.join(bytes((x * 255 // width, y * 255 // height, (seed * 20 + (x // 40) * 8) & 255))
                                     for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows, 6)) + chunk(b'IEND', b''))


def images(folder):
    for i in range(12):
        with open('%s/photo%d.png' % (folder, i), 'wb') as f:
            f.write(png(640, 480, i + 1))


def upload(base, token, folder, n):
    boundary = uuid.uuid4().hex
    photo = open('%s/photo%d.png' % (folder, n % 12), 'rb').read()
    body = ('--%s\r\nContent-Disposition: form-data; name="image"; filename="p%d.png"\r\n'
            'Content-Type: image/png\r\n\r\n' % (boundary, n)).encode() + photo + ('\r\n--%s--\r\n' % boundary).encode()
    return api(base, token, 'POST', 'upload-image/', raw=body, ctype='multipart/form-data; boundary=' + boundary)['url']


def menu(base, token, folder, count):
    random.seed(7)
    sections = [api(base, token, 'POST', 'categories/', {'category_name': 'Section %02d' % c})['id'] for c in range(40)]
    n = 0
    while n < count:
        products, variants, photos = [], [], []
        for _ in range(min(250, count - n)):
            temp = 't%d' % n
            products.append({'action': 'create', 'temp_id': temp, 'data': {
                'product_name': 'Dish %04d %s' % (n, random.choice(['Paneer', 'Masala', 'Tikka', 'Biryani', 'Dosa', 'Kulfi', 'Naan'])),
                'description': 'A house favourite number %d, slow cooked with spices' % n,
                'food_type': random.choice(['veg', 'non_veg', 'contains_egg']),
                'category_ids': [sections[n % 40]], 'gst_percentage': 5}})
            variants.append({'action': 'create', 'data': {'product_temp_id': temp, 'label': 'regular', 'price': str(50 + n % 400)}})
            if n % 3 == 0:
                variants.append({'action': 'create', 'data': {'product_temp_id': temp, 'label': 'Half', 'price': str(30 + n % 200)}})
            if n % 3 != 2:
                photos.append({'action': 'create', 'data': {'product_temp_id': temp, 'url': upload(base, token, folder, n), 'order': 0}})
            n += 1
        api(base, token, 'POST', 'menu/bulk-update/', {'products': products, 'variants': variants, 'images': photos})
        print('dishes', n, file=sys.stderr)


def variant_ids(base, token):
    products = api(base, token, 'GET', 'products/')
    products = products['results'] if isinstance(products, dict) else products
    return [v['id'] for p in products for v in p['variants']]


def some_items(ids, most):
    return [{'product_id': random.choice(ids), 'quantity': random.randint(1, 3)} for _ in range(random.randint(1, most))]


def orders(base, token, count):
    random.seed(11)
    ids = variant_ids(base, token)
    now = datetime.datetime.now(datetime.timezone(datetime.timedelta(hours=5, minutes=30)))
    for i in range(count):
        at = now - datetime.timedelta(days=6.9) + datetime.timedelta(seconds=i * (6.9 * 86400 - 600) / count)
        request(base, 'POST', '_test/clock', body={'now': at.isoformat(timespec='seconds')})
        if i % 5 == 0:
            r = api(base, token, 'POST', 'orders/quick_bill/', {'items': some_items(ids, 5), 'walk_in': False,
                                                                'order_type': 'table', 'table_narrative': 'Table 0%d' % (1 + i % 6)})
            for status in ['accepted', 'paid', 'completed']:
                api(base, token, 'POST', 'orders/%d/update_status/' % r['order_id'], {'status': status})
        else:
            r = api(base, token, 'POST', 'orders/quick_bill/', {'items': some_items(ids, 5), 'walk_in': True,
                                                                'order_type': random.choice(['pickup', 'delivery'])})
            if i % 2 == 0:
                api(base, token, 'POST', 'orders/%d/update_status/' % r['order_id'], {'status': 'completed'})
        if i % 100 == 0:
            print('orders', i, file=sys.stderr)
    request(base, 'POST', '_test/clock', body={'now': None})


def feed(base, token, seconds):
    random.seed(13)
    ids = variant_ids(base, token)
    end = time.time() + seconds
    waiting = []  # [order id, statuses still to come]
    tables = ['Table 0%d' % i for i in range(1, 7)]
    busy = {}
    step = 0
    while time.time() < end:
        step += 1
        if step % 4 == 1:
            free = [t for t in tables if t not in busy.values()]
            if free and step % 8 == 1:
                table = random.choice(free)
                r = api(base, token, 'POST', 'orders/quick_bill/', {'items': some_items(ids, 4), 'walk_in': False,
                                                                    'order_type': 'table', 'table_narrative': table})
                if r.get('order_flow') != 'added_to_existing':
                    waiting.append([r['order_id'], ['accepted', 'paid', 'completed']])
                    busy[r['order_id']] = table
            else:
                r = api(base, token, 'POST', 'orders/quick_bill/', {'items': some_items(ids, 4), 'walk_in': True,
                                                                    'order_type': random.choice(['pickup', 'delivery'])})
                waiting.append([r['order_id'], ['completed']])
        elif waiting:
            order = waiting[0]
            api(base, token, 'POST', 'orders/%d/update_status/' % order[0], {'status': order[1].pop(0)})
            if not order[1]:
                waiting.pop(0)
                busy.pop(order[0], None)
        time.sleep(5)


def main():
    base, second, what = sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else 'token'
    if what == 'token':
        sign_in(base, second)
    elif what == 'images':
        images(sys.argv[4])
    elif what == 'menu':
        menu(base, second, sys.argv[4], int(sys.argv[5]))
    elif what == 'orders':
        orders(base, second, int(sys.argv[4]))
    elif what == 'feed':
        feed(base, second, float(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
