/*{ "INPUTS": []
void main() {}
